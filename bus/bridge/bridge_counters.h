// The bus bridge's traffic counters: 28 statistics and the tick period,
// which a debugger reads and writes by index, and the report that the
// counters write to their output when they are destroyed. The counters are
// active (times are measured and channel counts sampled) only while they
// have an output.
#pragma once

#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <string>

namespace qfx {

class BridgeCounters {
public:
    enum Id : uint32_t {
#define X(name, kind, description, report) name,
#include "bus/bridge/bridge_counters.def"
#undef X
        kCounterCount
    };
    // The statistic after the counters: the tick period's bit pattern.
    static constexpr uint32_t kTickPeriodIndex = kCounterCount;
    static constexpr uint32_t kStatisticCount = kCounterCount + 1;

    struct Statistic {
        const char* name;
        const char* description;
    };
    // Name and description of statistic `index` (below kStatisticCount).
    static Statistic statistic(uint32_t index);
    // The group the statistics are registered under, and its description.
    static constexpr const char* kGroupName = "Statistics";
    static constexpr const char* kGroupDescription = "Statistics of traffic passing through QFXBusBridge.";

    // Output: "stdout", "stderr", none for "" and "null", else the file
    // "<fileName>-<label>.<serial>.log", with a serial counted per process
    // from 1; a file that does not open gives none.
    BridgeCounters(const std::string& label, const std::string& fileName);
    // Closes the counters when close has not.
    ~BridgeCounters();
    BridgeCounters(const BridgeCounters&) = delete;
    BridgeCounters& operator=(const BridgeCounters&) = delete;

    // Writes the report to the output, when there is one, and closes it: the
    // counters are inactive from then on but keep their values.
    void close();

    bool active() const {
        return out_ != nullptr;
    }
    uint64_t& operator[](Id id) {
        return values_[id];
    }
    uint64_t operator[](Id id) const {
        return values_[id];
    }
    void raise(Id id, uint64_t value) {
        if (values_[id] < value) values_[id] = value;
    }

    // The debugger's view: the value of statistic `index` (the tick period
    // as its bit pattern) and a write that stores one; indices at or beyond
    // kStatisticCount read 0 and write nothing.
    uint64_t readStatistic(uint32_t index) const;
    void writeStatistic(uint32_t index, uint64_t value);

    // Monotonic clock in nanoseconds.
    static uint64_t now();
    void writeReport(std::ostream& os) const;

    const std::string& label() const {
        return label_;
    }
    uint32_t serial() const {
        return serial_;
    }
    double tickPeriodMs() const {
        return tickPeriodMs_;
    }

private:
    std::string label_;
    uint32_t serial_;
    std::ofstream file_;
    std::ostream* out_ = nullptr;
    uint64_t values_[kCounterCount] = {};
    double tickPeriodMs_ = 1000.0 / 1000000000.0;
};

}  // namespace qfx
