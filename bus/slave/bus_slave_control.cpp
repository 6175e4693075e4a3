// The bus slave's request entry and control behaviours: routing a request to
// its page, the decision maps, the fill pattern, host storage handed to the
// owner, region iterators, revocation and the reset of every route.
#include <algorithm>

#include "bus/slave/bus_slave.h"

namespace qfx {

namespace {

constexpr uint64_t kSlavePageMask = MemoryPage::kPageSize - 1;

// Moves the request and its channel to the page of the address reduced
// modulo `size` (0: unbounded); the offset within the page stays. Returns
// the request's slave address.
template <typename Access>
uint64_t routeToSlavePage(DownstreamRequest<Access>* request, uint64_t size) {
    const uint64_t address = request->address;
    const uint64_t busPage = address & ~kSlavePageMask;
    const uint64_t slavePage = (size != 0 ? address % size : address) & ~kSlavePageMask;
    request->channel->remap(busPage, busPage + kSlavePageMask, slavePage);
    request->address = address - busPage + slavePage;
    return request->address;
}

uint32_t slavePageOffset(uint64_t address) {
    return static_cast<uint32_t>(address & kSlavePageMask);
}

// The offset of a page offset within its region.
uint32_t slaveRegionOffset(const MemoryPage& page, uint32_t offset) {
    return offset & ((1u << page.shift()) - 1);
}

}  // namespace

Tx_Result BusSlave::doReadAccess(DownstreamRequest<AccessRead>* request) {
    if (node_.attachToDiscovery()) {
        node_.size = size_;
        node_.setName(getHierarchicalName().c_str(), true);
        return Tx_Result(Tx_Result::OK);
    }
    return getPage(routeToSlavePage(request, size_))->readEndpoint().terminateChannel(request);
}

Tx_Result BusSlave::doWriteAccess(DownstreamRequest<AccessWrite>* request) {
    return getPage(routeToSlavePage(request, size_))->writeEndpoint().terminateChannel(request);
}

void BusSlave::setAccess(unsigned long base, unsigned long top, accessType type, accessMode mode) {
    // A top of 0 or all ones reaches the end of the 64-bit space.
    const bool toTheTop = top == 0 || top == ~0ul;
    const uint64_t last = toTheTop ? UINT64_MAX : top - 1;
    if (last < base) return;
    const bool reads = type == ACCESS_READ || type == ACCESS_READ_WRITE;
    const bool writes = type == ACCESS_WRITE || type == ACCESS_READ_WRITE;
    if (reads) readDecisions_.assign(base, last, mode);
    if (writes) writeDecisions_.assign(base, last, mode);

    const auto end = toTheTop ? pages_.end() : pages_.lower_bound(top);
    for (auto it = pages_.lower_bound(base & ~kSlavePageMask); it != end; ++it) {
        MemoryPage& page = *it->second;
        const uint64_t lo = std::max<uint64_t>(base, page.base());
        const uint64_t hi = std::min(last, page.base() + kSlavePageMask);
        if (reads) {
            page.applyReadDecisions(readDecisions_);
            page.revokeRead(lo, hi);
        }
        if (writes) {
            page.applyWriteDecisions(writeDecisions_);
            page.revokeWrite(lo, hi);
        }
        page.collapseIfLossless(readDecisions_, writeDecisions_);
    }
}

void BusSlave::setFillPattern(unsigned int pattern1, unsigned int pattern2) {
    fillPattern_[0] = pattern1;
    fillPattern_[1] = pattern2;
    // No channel ever reaches the template, so there is nothing to revoke;
    // storage made later is filled when it is made.
    if (uint8_t* fill = fillTemplate_->regionAt(0).writeStorage)
        writeFillPattern(fill, MemoryPage::kPageSize);
}

const unsigned char* BusSlave::getReadStorage(unsigned long address, unsigned long* limit) {
    MemoryPage& page = *getPage(address);
    const uint32_t offset = slavePageOffset(address);
    RegionRecord& region = page.regionOf(offset);
    if (limit != nullptr) *limit = page.regionRange(offset).last + 1;
    if (region.readStorage == nullptr) return nullptr;
    region.flags |= region::READ_ATTACHED;
    return region.readStorage + slaveRegionOffset(page, offset);
}

unsigned char* BusSlave::getWriteStorage(unsigned long address, unsigned long* limit) {
    MemoryPage& page = *getPage(address);
    const uint32_t offset = slavePageOffset(address);
    RegionRecord& region = page.regionOf(offset);
    const loom::range_t<uint64_t> range = page.regionRange(offset);
    if (limit != nullptr) *limit = range.last + 1;
    if (region.writeStorage == nullptr) page.makeWritable(offset, true);
    if (region.has(region::REVOKE_ON_WRITE)) page.revokeRead(range.first, range.last);
    region.flags |= region::WRITE_ATTACHED;
    return region.writeStorage + slaveRegionOffset(page, offset);
}

unsigned int BusSlave::getRegionIterHandle() {
    const unsigned int handle = nextIterator_++;
    std::vector<QFXBusSlaveRegionInfo> regions;
    // Highest page first, so that the list drains from its end lowest first.
    for (auto it = pages_.rbegin(); it != pages_.rend(); ++it) {
        MemoryPage& page = *it->second;
        for (uint32_t index = 0; index < page.regionCount(); ++index) {
            const uint32_t offset = index << page.shift();
            RegionRecord& region = page.regionAt(index);
            region.flags |= region::READ_ATTACHED;
            if (region.readStorage == nullptr) continue;
            const loom::range_t<uint64_t> range = page.regionRange(offset);
            if (region.writeStorage == nullptr) page.makeWritable(offset, true);
            if (region.has(region::REVOKE_ON_WRITE)) page.revokeRead(range.first, range.last);
            region.flags |= region::WRITE_ATTACHED;
            if (region.writeStorage != nullptr) regions.push_back({range.first, range.last + 1});
        }
    }
    iterators_[handle] = std::move(regions);
    return handle;
}

bool BusSlave::getNextRegionInfo(unsigned int handle, QFXBusSlaveRegionInfo* info) {
    const auto it = iterators_.find(handle);
    if (it == iterators_.end()) return false;
    std::vector<QFXBusSlaveRegionInfo>& regions = it->second;
    if (regions.empty()) {
        iterators_.erase(it);
        return false;
    }
    if (info != nullptr) *info = regions.back();
    regions.pop_back();
    return true;
}

void BusSlave::closeRegionIterHandle(unsigned int handle) {
    iterators_.erase(handle);
}

void BusSlave::revokePrefetch(RevokeTransaction* handle, loom::range_t<unsigned long> range) {
    if (handle == nullptr) {
        for (auto& [base, page] : pages_) {
            page->revokeRead(base, base + kSlavePageMask);
            page->revokeWrite(base, base + kSlavePageMask);
        }
        return;
    }
    // The handle is the terminating page a device found in a request record;
    // anything else is not one of this slave's pages and revokes nothing.
    auto* page = reinterpret_cast<MemoryPage*>(handle);
    if (!isPage(page)) return;
    const loom::range_t<uint64_t> inPage = loom::intersect(loom::range_t<uint64_t>{range.first, range.last},
                                                           {page->base(), page->base() + kSlavePageMask});
    if (inPage.empty()) return;
    page->revokeRead(inPage.first, inPage.last);
    page->revokeWrite(inPage.first, inPage.last);
}

void BusSlave::invalidateAllChannels() {
    for (auto& entry : pages_) {
        entry.second->readEndpoint().bumpSlaveResetCounters();
        entry.second->writeEndpoint().bumpSlaveResetCounters();
    }
}

void BusSlave::resetControl() {
    invalidateAllChannels();
}

}  // namespace qfx
