#include "bus/slave/slave_memory_checkpoint.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "bus/records/slave_types.h"

namespace {

// The "data" stream, closed on every way out.
class DataStream {
public:
    DataStream(cp::CheckpointStreamInterface* streams, int32_t mode)
        : streams_(streams), handle_(streams->open("data", mode)) {
        if (handle_ < 0) throw std::runtime_error("Couldn't open data stream");
    }
    ~DataStream() { streams_->close(handle_); }
    DataStream(const DataStream&) = delete;
    DataStream& operator=(const DataStream&) = delete;

    cp::CheckpointStreamInterface* streams() const { return streams_; }
    int32_t handle() const { return handle_; }

private:
    cp::CheckpointStreamInterface* streams_;
    int32_t handle_;
};

// Forgets a region iteration that a failure left unfinished.
struct IterationGuard {
    qfx::BusSlaveControl& control;
    unsigned int handle;
    ~IterationGuard() { control.connector.closeRegionIterHandle(handle); }
};

// Visits the storage of [first, last] run by run, by last addresses so that
// a region at the top of the 64-bit space ends: `storage(address, &limit)`
// gives a host pointer and the first address after its run (0 past the top),
// `move(pointer, bytes)` copies the run and answers false on failure. A run
// that is missing or does not advance counts as a failure too; each failure
// throws `failure`.
template <typename Storage, typename Move>
void forEachRun(uint64_t first, uint64_t last, Storage storage, Move move, const char* failure) {
    for (uint64_t address = first;;) {
        unsigned long limit = 0;
        auto* pointer = storage(address, &limit);
        const uint64_t runLast = std::min<uint64_t>(limit - 1, last);
        if (pointer == nullptr || runLast < address ||
            !move(pointer, static_cast<uint32_t>(runLast - address + 1)))
            throw std::runtime_error(failure);
        if (runLast == last) return;
        address = runLast + 1;
    }
}

// The region list's JSON text per 4 KiB page of the device, and its least
// bound: a saved region takes well under 100 bytes.
constexpr uint64_t kListBytesPerPage = 256;
constexpr uint64_t kLeastListBytes = uint64_t{1} << 20;

uint64_t regionListLimit(uint64_t deviceSize) {
    if (deviceSize == 0) return cp::BaseCheckpoint::kDefaultStreamLimit;
    return std::clamp(deviceSize / 4096 * kListBytesPerPage, kLeastListBytes,
                      cp::BaseCheckpoint::kDefaultStreamLimit);
}

std::string regionText(uint64_t index, uint64_t base, uint32_t size) {
    char text[80];
    std::snprintf(text, sizeof text, "region %" PRIu64 " (base 0x%" PRIx64 ", size %" PRIu32 ")", index, base,
                  size);
    return text;
}

}  // namespace

QFXBusSlaveMemoryCP::QFXBusSlaveMemoryCP(quorix::CAInterface* owner, qfx::BusSlaveControl& control,
                                         uint64_t deviceSize)
    : cp::BaseCheckpoint(owner), control_(control), deviceSize_(deviceSize) {
    setStreamLimit(regionListLimit(deviceSize));
}

void QFXBusSlaveMemoryCP::performCheckpoint() {
    if (operation() == cp::SAVE)
        saveRegions();
    else
        restoreRegions();
}

void QFXBusSlaveMemoryCP::saveRegions() {
    auto& slave = control_.connector;
    const IterationGuard iteration{control_, slave.getRegionIterHandle()};
    cp::SerializationInterface* root = openStream("root");
    const DataStream data(provider(), cp::CheckpointStreamInterface::WRITE);
    root->start_array("regions", nullptr);
    qfx::QFXBusSlaveRegionInfo region{};
    while (slave.getNextRegionInfo(iteration.handle, &region)) {
        uint64_t base = region.start;
        auto size = static_cast<uint32_t>(region.end - region.start);
        root->start_object(nullptr);
        root->field("base", &base);
        root->field("size", &size);
        root->end_object(nullptr);
        if (region.end == region.start) continue;
        forEachRun(
            region.start, region.end - 1,
            [&](uint64_t address, unsigned long* limit) { return slave.getReadStorage(address, limit); },
            [&](const unsigned char* bytes, uint32_t length) {
                return writeStreamFully(data.streams(), data.handle(), bytes, length);
            },
            "Couldn't write to data stream");
    }
    root->end_array("regions");
}

void QFXBusSlaveMemoryCP::restoreRegions() {
    auto& slave = control_.connector;
    cp::SerializationInterface* root = openStream("root");
    const DataStream data(provider(), cp::CheckpointStreamInterface::READ);
    uint64_t count = 0;
    root->start_array("regions", &count);
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t base = 0;
        uint32_t size = 0;
        root->start_object(nullptr);
        root->field("base", &base);
        root->field("size", &size);
        root->end_object(nullptr);
        checkRegion(i, base, size);
        if (size == 0) continue;
        forEachRun(
            base, base + (size - 1),
            [&](uint64_t address, unsigned long* limit) { return slave.getWriteStorage(address, limit); },
            [&](unsigned char* bytes, uint32_t length) {
                return readStreamFully(data.streams(), data.handle(), bytes, length);
            },
            "Couldn't read from data stream\n");
    }
    root->end_array("regions");
}

void QFXBusSlaveMemoryCP::checkRegion(uint64_t index, uint64_t base, uint32_t size) const {
    if (size != 0 && base > UINT64_MAX - (size - 1))
        throw std::runtime_error(regionText(index, base, size) + " wraps past the top of the address space");
    if (deviceSize_ != 0 && (base > deviceSize_ || size > deviceSize_ - base))
        throw std::runtime_error(regionText(index, base, size) + " lies outside the device's " +
                                 std::to_string(deviceSize_) + " bytes");
}
