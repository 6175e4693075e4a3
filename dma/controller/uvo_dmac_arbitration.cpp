/*
 * Keeps a counter and a held bit per priority level on each master port, so one bit scan tells a
 * request whether a higher level holds the bus. A caller enters, repeats mayProceed until it is
 * true, does its access and leaves with the same grant. The reset count carried in the grant tells
 * leave whether the counter it refers to has been cleared since.
 */
#include "dma/controller/uvo_dmac_arbitration.h"

#include "runtime/hot_path.h"

#include <algorithm>

namespace ns_uvo_dmac {

namespace {

// The level that reset leaves alone and arbitration never looks at.
constexpr std::uint32_t kUnarbitratedLevel = kPriorityLevels - 1;

}  // namespace

ZRK_HOT PriorityArbitration::Grant PriorityArbitration::enter(std::uint32_t port, std::uint32_t priority) {
    // Port and priority are clamped to 1 and 15 so that they can index the tables; leave relies on
    // the clamped values in the grant.
    const Grant grant{std::min(port, kMasterPortCount - 1), std::min(priority, kUnarbitratedLevel),
                      resetCount_};
    ++counters_[grant.port][grant.priority];
    setHeld(grant);
    return grant;
}

ZRK_HOT bool PriorityArbitration::mayProceed(const Grant& grant) const {
    const std::uint32_t highest = highestPending(grant.port);
    // The request's own level is already held, so equal levels proceed together; level 15 passes
    // at once because the highest is at most 14.
    return highest == 0 || grant.priority >= highest;
}

ZRK_HOT bool PriorityArbitration::leave(const Grant& grant) {
    std::uint32_t& counter = counters_[grant.port][grant.priority];
    // Level 15 survives a reset, so its older grants still count down.
    const bool clearedSince = grant.resetCount != resetCount_ && grant.priority != kUnarbitratedLevel;
    if (clearedSince || counter == 0) return false;
    if (--counter != 0) return false;
    setFree(grant);
    return true;
}

void PriorityArbitration::reset() {
    for (auto& table : counters_) std::fill(table.begin(), table.begin() + kUnarbitratedLevel, 0u);
    for (std::uint32_t& held : heldLevels_) held &= 1u << kUnarbitratedLevel;
    ++resetCount_;
}

ZRK_HOT std::uint32_t PriorityArbitration::highestPending(std::uint32_t port) const {
    // Levels 1 to 14: neither the unarbitrated level nor 0 takes part.
    constexpr std::uint32_t kArbitratedLevels = ((1u << kUnarbitratedLevel) - 1) & ~1u;
    const std::uint32_t held = heldLevels_[port] & kArbitratedLevels;
    // Bits 3 and 9 held give 0x208, 22 leading zeros and so level 9; zero is answered first
    // because __builtin_clz is undefined for it.
    return held == 0 ? 0 : 31 - static_cast<std::uint32_t>(__builtin_clz(held));
}

ZRK_HOT std::uint32_t masterPortOf(std::uint64_t address, bool m1Present,
                                   const std::vector<AddressRange>& m1Ranges) {
    if (!m1Present) return 0;
    const bool inRange = std::any_of(m1Ranges.begin(), m1Ranges.end(), [address](const AddressRange& range) {
        return range.begin <= address && address <= range.end_incl;
    });
    return inRange ? 1 : 0;
}

}  // namespace ns_uvo_dmac
