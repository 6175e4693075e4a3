// The secure control block's security filter: the decision behind
// "bus_mapper" for each new route, from the platform's address table, the
// flash and SRAM gating and the window select and access controls.
#include "peripherals/security/remap_attributes.h"
#include "peripherals/securectrl/tqb2_securectrl.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

namespace sc = loom::periph::secctrl;
using loom::periph::REMAP_ABORT;
using loom::periph::REMAP_IGNORE;
using loom::periph::REMAP_PASS;
using sc::FilterRegion;
using sc::RegionKind;

constexpr uint32_t kWindowPageShift = 12;
constexpr uint32_t kPagesPerWindow = 16;

// Ranges that pass without a look-up.
constexpr uint64_t kBoardOpenLow = 0x22000000;
constexpr uint64_t kBoardOpenHigh = 0x22FFFFFF;
constexpr uint64_t kTarnOpenLow = 0x81000000;
constexpr uint64_t kTarnOpenHigh = 0xDFFFFFFF;

// The bit of the address's 4 KiB page within its 64 KiB window.
uint32_t windowBit(uint64_t address) {
    return 1u << ((address >> kWindowPageShift) % kPagesPerWindow);
}

// Whether a window access passes: a set select bit makes the page
// non-secure, reached through the non-secure alias by every access; a clear
// one makes it secure, reached through the secure alias by secure accesses.
// Unprivileged accesses also need the access-control bit of their security.
bool windowAllows(uint32_t bitMask, uint8_t alias, bool nonSecure, bool privileged, uint32_t select,
                  uint32_t nonSecureAccess, uint32_t secureAccess) {
    const bool selected = (select & bitMask) != 0;
    if (nonSecure)
        return alias == sc::NONSECURE_ALIAS && selected && (privileged || (nonSecureAccess & bitMask) != 0);
    return (alias == sc::SECURE_ALIAS || selected) && (privileged || (secureAccess & bitMask) != 0);
}

}  // namespace

using SecureCtrl = Component__TQB2_SecureCtrl;

unsigned int SecureCtrl::remap(qfx::RemapRequest& request) {
    if (gatingDisabled()) return REMAP_PASS;
    const uint32_t flags = loom::periph::decisionAttributes(request).flags;
    if ((flags & qfx::attr::DEBUG) != 0) return REMAP_PASS;
    const bool nonSecure = (flags & qfx::attr::SECURITY_BIT0) != 0;
    const bool privileged = (flags & qfx::attr::PRIVILEGED) != 0;
    const uint64_t address = request.address;
    if (platformType_ != 0 && address >= kTarnOpenLow && address <= kTarnOpenHigh) return REMAP_PASS;
    if (platformType_ == 0 && address >= kBoardOpenLow && address <= kBoardOpenHigh) return REMAP_PASS;
    const FilterRegion region = sc::findFilterRegion(platformType_, address);
    const bool tarnPlatform = platformType_ != 0;
    switch (region.kind) {
        case RegionKind::Flash:
        case RegionKind::Sram: {
            if (tarnPlatform) return REMAP_PASS;
            GatedMemory& memory = region.kind == RegionKind::Flash ? flash_ : sram_;
            if (!request.is_read && (memory.ctrl & sc::X_CTRL_WRITE_LOCK) != 0)
                return refusal(region.kind, nonSecure);
            return memory.gating.applyGate(&request, address, nonSecure, region.alias);
        }
        case RegionKind::ApbWindow:
            if (tarnPlatform) return REMAP_PASS;
            if (windowAllows(windowBit(address), region.alias, nonSecure, privileged, apbSelCtrl0_,
                             apbNsApCtrl0_, apbSApCtrl0_))
                return REMAP_PASS;
            return violation(request, region.kind, nonSecure, sc::SEC_ERR_APB_BIT);
        case RegionKind::AhbWindow:
            if (tarnPlatform) return REMAP_PASS;
            if (windowAllows(windowBit(address), region.alias, nonSecure, privileged, ahbSelCtrl0_,
                             ahbNsApCtrl0_, ahbSApCtrl0_))
                return REMAP_PASS;
            return violation(request, region.kind, nonSecure, sc::SEC_ERR_AHB_BIT);
        case RegionKind::AhbSelect17: {
            if (tarnPlatform) return REMAP_PASS;
            const bool selected = (ahbSelCtrl0_ >> sc::SELECT_REGION17_BIT) & 1;
            const bool allowed = nonSecure ? region.alias == sc::NONSECURE_ALIAS && selected
                                           : region.alias == sc::SECURE_ALIAS || selected;
            if (allowed) return REMAP_PASS;
            return violation(request, region.kind, nonSecure, sc::SEC_ERR_AHB_BIT);
        }
        case RegionKind::AhbSelect16:
            if (tarnPlatform) return REMAP_PASS;
            if (windowAllows(1u << sc::SELECT_REGION16_BIT, region.alias, nonSecure, privileged, ahbSelCtrl0_,
                             ahbNsApCtrl0_, ahbSApCtrl0_))
                return REMAP_PASS;
            return violation(request, region.kind, nonSecure, sc::SEC_ERR_AHB_BIT);
        case RegionKind::Reserved:
            if (!nonSecure) return REMAP_ABORT;
            if (region.alias == sc::SECURE_ALIAS) {
                pulseSecureError();
                request.do_not_cache = true;
            }
            return refusal(region.kind, nonSecure);
        default:
            return REMAP_PASS;
    }
}

unsigned int SecureCtrl::violation(qfx::RemapRequest& request, RegionKind kind, bool nonSecure,
                                   uint32_t statusBit) {
    secErrState_ |= 1u << statusBit;
    pulseSecureError();
    request.do_not_cache = true;
    return refusal(kind, nonSecure);
}

unsigned int SecureCtrl::refusal(RegionKind kind, bool nonSecure) {
    return securityErrorResponse(kind, nonSecure) ? REMAP_ABORT : REMAP_IGNORE;
}

bool SecureCtrl::securityErrorResponse(RegionKind kind, bool nonSecure) const {
    if (platformType_ != 0) return secRespCfg_ != 0;
    switch (kind) {
        case RegionKind::Flash:
            return (flash_.ctrl & sc::X_CTRL_ERROR_RESPONSE) != 0 || !nonSecure;
        case RegionKind::Sram:
            return (sram_.ctrl & sc::X_CTRL_ERROR_RESPONSE) != 0 || !nonSecure;
        default:
            return ((ctrl_ >> sc::CTRL_NSDEFSLV_BIT) & 1) != 0;
    }
}

void SecureCtrl::pulseSecureError() {
    send(SecureErrorIRQ, loom::SignalState::Asserted);
    send(SecureErrorIRQ, loom::SignalState::Released);
}

// A bus router bound here sends the board's accesses to its port 0 and the
// Tarn platforms' to its port 1.
unsigned int SecureCtrl::filterPlatform(const qfx::TransactionAttributes*, unsigned long, bool) {
    return platformType_ != 0 ? 1 : 0;
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
