// The random-context generator's fast RAM side: finding a slab and writing
// through it with the monitors and page watchers kept consistent.
#include <cstring>

#include "bus/master/random_context_generator.h"

namespace qfx {

bool RandomContextTransactionGeneratorImpl::findSlab(const TransactionAttributes& attributes,
                                                     uint64_t address) {
    if (address >= FastRAM::kAddressSpaceSize) return false;
    const uint64_t index = address >> FastRAM::kSlabBits;
    if (!fastRam_->isStorage(index)) return false;
    // The fast RAM may ask getPlatformDMI for the slab's memory meanwhile.
    lastAttributes_ = &attributes;
    FastRAM::StorageSlab* slab = fastRam_->getSlab(address, this);
    lastAttributes_ = nullptr;
    if (slab == nullptr) return false;
    slab_ = {index, slab, slab->memory()};
    return true;
}

void RandomContextTransactionGeneratorImpl::writeFastRam(uint64_t address, const uint8_t* data,
                                                         uint64_t length) {
    const uint64_t last = length == 0 ? address : address + (length - 1);
    const bool clearedMonitor = fastRam_->monitorCount() != 0 && clearMonitors(address, last, length);
    slab_.slab->revokePage(address & ~(FastRAM::kPageSize - 1));
    std::memcpy(slabMemory(address), data, length);
    if (clearedMonitor) slab_.slab->notifyPage(address);
}

// An entry in the write's granules goes unless its state exempts it, or its
// size differs from the write's and the configuration compares sizes for
// plain stores.
bool RandomContextTransactionGeneratorImpl::clearMonitors(uint64_t first, uint64_t last, uint64_t length) {
    const FastRAM::GlobalMonitorConfig& config = fastRam_->globalMonitor();
    const uint64_t mask = static_cast<uint64_t>(config.granule_mask);
    const uint64_t maskedFirst = first & mask;
    const uint64_t maskedLast = last & mask;
    const bool compareSizes =
        config.match_access_width && config.apply_access_width_criteria_to_non_excl_stores;
    return fastRam_->removeMonitors([&](const FastRAM::GlobalMonitorEntry& entry) {
        const uint64_t granule = entry.address & mask;
        if (granule < maskedFirst || granule > maskedLast) return false;
        if (entry.state == 0 && config.match_secure_state) return false;
        return !(compareSizes && entry.size != length);
    }) != 0;
}

}  // namespace qfx
