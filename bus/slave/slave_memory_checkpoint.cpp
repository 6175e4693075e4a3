#include "bus/slave/slave_memory_checkpoint.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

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

constexpr uint32_t kPageBits = 12;
constexpr uint64_t kPageBytes = uint64_t{1} << kPageBits;
// A restore makes no more pages than this many times the pages its data
// fills: a saved page may hold a few small regions only, but a list of
// sparse one-byte regions would make memory out of nothing.
constexpr uint64_t kPagesPerDataPage = 16;

// The region list's JSON text per 4 KiB page of the device, and its least
// bound: a saved region takes well under 100 bytes.
constexpr uint64_t kListBytesPerPage = 256;
constexpr uint64_t kLeastListBytes = uint64_t{1} << 20;

uint64_t regionListLimit(uint64_t deviceSize) {
    if (deviceSize == 0) return cp::BaseCheckpoint::kDefaultStreamLimit;
    return std::clamp(deviceSize / kPageBytes * kListBytesPerPage, kLeastListBytes,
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
    // The whole list is read and checked before the data stream is opened:
    // an error in it names the root stream, and nothing is made for a list
    // that is refused.
    const std::vector<SavedRegion> regions = readRegions();
    const uint64_t dataBytes = checkPageCount(regions);
    auto& slave = control_.connector;
    const DataStream data(provider(), cp::CheckpointStreamInterface::READ);
    for (const SavedRegion& region : regions) {
        if (region.size == 0) continue;
        forEachRun(
            region.base, region.base + (region.size - 1),
            [&](uint64_t address, unsigned long* limit) { return slave.getWriteStorage(address, limit); },
            [&](unsigned char* bytes, uint32_t length) {
                return readStreamFully(data.streams(), data.handle(), bytes, length);
            },
            "Couldn't read from data stream\n");
    }
    // Bytes past the regions belong to no region: the streams do not match.
    unsigned char extra = 0;
    if (data.streams()->read(data.handle(), &extra, 1) > 0)
        throw std::runtime_error("the data stream is longer than the " + std::to_string(dataBytes) +
                                 " bytes of its regions");
}

std::vector<QFXBusSlaveMemoryCP::SavedRegion> QFXBusSlaveMemoryCP::readRegions() {
    // Each region is taken as the stream is read: a long list costs its
    // regions, not a tree of them.
    std::vector<SavedRegion> regions;
    const StreamedArray list{"regions", [&](cp::SerializationInterface& element) {
                                 SavedRegion region;
                                 element.start_object(nullptr);
                                 element.field("base", &region.base);
                                 element.field("size", &region.size);
                                 element.end_object(nullptr);
                                 regions.push_back(region);
                             }};
    cp::SerializationInterface* root = openStream("root", &list);
    // The list must be there, as an array; its elements are taken already.
    root->start_array("regions", nullptr);
    root->end_array("regions");
    for (uint64_t i = 0; i < regions.size(); ++i) checkRegion(i, regions[i].base, regions[i].size);
    return regions;
}

uint64_t QFXBusSlaveMemoryCP::checkPageCount(const std::vector<SavedRegion>& regions) {
    // The pages the regions touch, as runs of page numbers merged in order.
    std::vector<std::pair<uint64_t, uint64_t>> runs;
    runs.reserve(regions.size());
    uint64_t dataBytes = 0;
    for (const SavedRegion& region : regions) {
        if (region.size == 0) continue;
        dataBytes += region.size;
        runs.emplace_back(region.base >> kPageBits, (region.base + (region.size - 1)) >> kPageBits);
    }
    std::sort(runs.begin(), runs.end());
    // Page numbers stay below 2^52: the page after the last never wraps.
    uint64_t pages = 0;
    uint64_t nextUncounted = 0;
    for (const auto& [first, last] : runs) {
        const uint64_t from = std::max(first, nextUncounted);
        if (last < from) continue;
        pages += last - from + 1;
        nextUncounted = last + 1;
    }
    const uint64_t dataPages = std::max<uint64_t>(1, (dataBytes + kPageBytes - 1) / kPageBytes);
    if (pages > kPagesPerDataPage * dataPages)
        throw std::runtime_error("the regions touch " + std::to_string(pages) + " pages of " +
                                 std::to_string(kPageBytes) + " bytes for " + std::to_string(dataBytes) +
                                 " bytes of data, more than " + std::to_string(kPagesPerDataPage) +
                                 " times the pages the data fills");
    return dataBytes;
}

void QFXBusSlaveMemoryCP::checkRegion(uint64_t index, uint64_t base, uint32_t size) const {
    if (size != 0 && base > UINT64_MAX - (size - 1))
        throw std::runtime_error(regionText(index, base, size) + " wraps past the top of the address space");
    if (deviceSize_ != 0 && (base > deviceSize_ || size > deviceSize_ - base))
        throw std::runtime_error(regionText(index, base, size) + " lies outside the device's " +
                                 std::to_string(deviceSize_) + " bytes");
}
