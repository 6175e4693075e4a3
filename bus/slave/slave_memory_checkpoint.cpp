#include "bus/slave/slave_memory_checkpoint.h"

#include <algorithm>
#include <stdexcept>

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

// Visits [first, end) storage run by run: `storage(address, &limit)` gives a
// host pointer and the first address after its run, `move(pointer, bytes)`
// copies the run and answers false on failure. A run that is missing or
// does not advance counts as a failure too; each failure throws `failure`.
template <typename Storage, typename Move>
void forEachRun(uint64_t first, uint64_t end, Storage storage, Move move, const char* failure) {
    for (uint64_t address = first; address < end;) {
        unsigned long limit = 0;
        auto* pointer = storage(address, &limit);
        const uint64_t stop = std::min<uint64_t>(limit, end);
        if (pointer == nullptr || stop <= address || !move(pointer, static_cast<uint32_t>(stop - address)))
            throw std::runtime_error(failure);
        address = stop;
    }
}

}  // namespace

QFXBusSlaveMemoryCP::QFXBusSlaveMemoryCP(quorix::CAInterface* owner, qfx::BusSlaveControl& control)
    : cp::BaseCheckpoint(owner), control_(control) {}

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
        forEachRun(
            region.start, region.end,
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
        forEachRun(
            base, base + size,
            [&](uint64_t address, unsigned long* limit) { return slave.getWriteStorage(address, limit); },
            [&](unsigned char* bytes, uint32_t length) {
                return readStreamFully(data.streams(), data.handle(), bytes, length);
            },
            "Couldn't read from data stream\n");
    }
    root->end_array("regions");
}
