/*
 * Keeps the bridge's counters in one array and describes them by a table generated from the same
 * list as their ids. The constructor picks the output, and the output pointer alone decides
 * whether the counters are active. Closing writes the report once and clears that pointer, while
 * indexed reads and writes go on working.
 */
#include "bus/bridge/bridge_counters.h"

#include <atomic>
#include <cstring>
#include <iterator>
#include <ctime>
#include <iostream>

namespace qfx {

namespace {

enum Kind { Count, Time };

struct CounterRow {
    const char* name;
    Kind kind;
    const char* description;
    const char* report;
};

// The header expands the same list into the enum Id, so row i describes values_[i]; both follow a
// change of the list.
constexpr CounterRow kCounters[] = {
#define X(name, kind, description, report) {#name, kind, description, report},
#include "bus/bridge/bridge_counters.def"
#undef X
};
static_assert(std::size(kCounters) == BridgeCounters::kCounterCount);

// Atomic, so that bridges made on different threads still get different serials.
std::atomic<uint32_t> bridgeCountersMade{0};

uint64_t clockResolution() {
    timespec resolution{};
    clock_getres(CLOCK_MONOTONIC, &resolution);
    return uint64_t(resolution.tv_sec) * 1000000000u + uint64_t(resolution.tv_nsec);
}

}  // namespace

BridgeCounters::Statistic BridgeCounters::statistic(uint32_t index) {
    // The tick period has no row in kCounters, so it must be answered before the table is indexed.
    if (index == kTickPeriodIndex) return {"tick_period_ms", "Clock tick period in ms."};
    return {kCounters[index].name, kCounters[index].description};
}

BridgeCounters::BridgeCounters(const std::string& label, const std::string& fileName)
    : label_(label), serial_(++bridgeCountersMade) {
    if (fileName == "stdout") {
        out_ = &std::cout;
    } else if (fileName == "stderr") {
        out_ = &std::cerr;
    } else if (!fileName.empty() && fileName != "null") {
        // With fileName "bus", label "b0" and serial 2 this opens "bus-b0.2.log", replacing an
        // earlier file of that name.
        file_.open(fileName + "-" + label_ + "." + std::to_string(serial_) + ".log",
                   std::ios::out | std::ios::trunc);
        if (file_.is_open()) out_ = &file_;
    }
}

BridgeCounters::~BridgeCounters() {
    close();
}

void BridgeCounters::close() {
    // Makes a second call harmless: the destructor after an explicit close writes no second
    // report.
    if (out_ == nullptr) return;
    writeReport(*out_);
    out_->flush();
    out_ = nullptr;
    if (file_.is_open()) file_.close();
}

uint64_t BridgeCounters::readStatistic(uint32_t index) const {
    if (index < kCounterCount) return values_[index];
    if (index != kTickPeriodIndex) return 0;
    uint64_t bits;
    // Copies the bits without converting the number: a period of 1.0 reads as 0x3FF0000000000000.
    std::memcpy(&bits, &tickPeriodMs_, sizeof bits);
    return bits;
}

void BridgeCounters::writeStatistic(uint32_t index, uint64_t value) {
    if (index < kCounterCount)
        values_[index] = value;
    else if (index == kTickPeriodIndex)
        std::memcpy(&tickPeriodMs_, &value, sizeof value);
}

uint64_t BridgeCounters::now() {
    timespec time{};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return uint64_t(time.tv_sec) * 1000000000u + uint64_t(time.tv_nsec);
}

void BridgeCounters::writeReport(std::ostream& os) const {
    os << "\n"
       << "Counters from " << label_ << ": "
       << "\n";
    for (uint32_t i = 0; i < kCounterCount; ++i) {
        os << "\t" << kCounters[i].report;
        // Time counters hold ticks: at the initial period of 0.000001 ms, 2000000 ticks are
        // reported as 2 ms. A period written by the debugger changes these lines.
        if (kCounters[i].kind == Time)
            os << double(values_[i]) * tickPeriodMs_;
        else
            os << values_[i];
        os << "\n";
    }
    os << "\n"
       << "\tClock resolution (ns): " << clockResolution() << "\n";

    // Each round reads the clock twice, as for the start and end of one transaction; 50000 ns for
    // the 1000 rounds make a cost of 50 ns.
    const uint64_t first = now();
    for (int i = 0; i < 1000; ++i) {
        (void)now();
        (void)now();
    }
    const double cost = double(now() - first) / 1000.0;
    os << "\tCost of measuring time per transaction (ns): " << cost << "\n";
    // The factor 0.000001 below turns nanoseconds into milliseconds: 20000 reads and writes at 50
    // ns give 1 ms.
    const uint64_t measured = values_[cDeviceRead] + values_[cDeviceWrite];
    os << "\tTotal cost of measuring time for "
       << measured + values_[cRevokeReadOnWrite] + values_[cRevokeWriteOnRead]
       << " transactions (ms): " << double(measured) * cost * 0.000001 << "\n";
    os << "\n";
}

}  // namespace qfx
