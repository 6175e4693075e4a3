// Who accesses the bus and how: the attribute record of every access.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qfx {

// Bits of TransactionAttributes::flags.
namespace attr {
// The inner cache field starts at bit 0, which is why it has a mask but no shift, unlike the outer
// cache and level fields.
constexpr uint32_t INNER_CACHE_MASK = 0xFu;
constexpr uint32_t OUTER_CACHE_SHIFT = 4;
constexpr uint32_t OUTER_CACHE_MASK = 0xF0u;
constexpr uint32_t LEVEL_SHIFT = 8;
constexpr uint32_t LEVEL_MASK = 0x300u;
constexpr uint32_t PRIVILEGED = 1u << 10;
// The security state is split over bits 11 and 26, so bit 11 must be read together with bit 26:
// with both set the state is 3, not 1.
constexpr uint32_t SECURITY_BIT0 = 1u << 11;  // alone: non-secure
constexpr uint32_t INSTRUCTION = 1u << 12;
constexpr uint32_t EXCLUSIVE = 1u << 17;
constexpr uint32_t DEBUG = 1u << 18;
constexpr uint32_t DEBUG_COMPANION = 1u << 19;  // cleared together with DEBUG
constexpr uint32_t LOCKED = 1u << 20;
// Low bit of the translation code; the high bit is bit 24, so the two cannot be extracted with one
// mask and shift.
constexpr uint32_t TRANSLATION_BIT0 = 1u << 21;
constexpr uint32_t NOT_ADDRESS_ROUTED = 1u << 22;
constexpr uint32_t TRANSLATION_BIT1 = 1u << 24;
constexpr uint32_t SECURITY_BIT1 = 1u << 26;

// Shareability domains (the level field).
constexpr uint32_t LEVEL_NON_SHARED = 0;
constexpr uint32_t LEVEL_INNER = 1;
constexpr uint32_t LEVEL_OUTER = 2;
constexpr uint32_t LEVEL_SYSTEM = 3;

// Security states (bit 26 * 2 + bit 11).
constexpr uint32_t SECURE = 0;
constexpr uint32_t NON_SECURE = 1;
constexpr uint32_t SECURITY_RT = 2;
constexpr uint32_t SECURITY_RL = 3;

// Atomic kinds (user value bits 32-35).
constexpr uint32_t ATOMIC_NONE = 0;
constexpr uint32_t ATOMIC_FAR = 2;
constexpr uint32_t ATOMIC_LINE = 3;
}  // namespace attr

struct TransactionAttributes {
    // A record starts with this id, which keeps master id 0 distinct from having no master.
    static constexpr uint32_t NO_MASTER_ID = 0xFFFFFFFFu;

    uint32_t flags = 0;
    uint32_t masterId = NO_MASTER_ID;
    uint64_t userValue = 0;  // low 32 bits: user id; bits 32-35: atomic kind
    uint64_t context = 0;    // carried and compared, never interpreted

    constexpr uint32_t innerCache() const { return flags & attr::INNER_CACHE_MASK; }
    // Masks before shifting, so flags of 0x5A give an outer value of 5 and an inner value of 0xA.
    constexpr uint32_t outerCache() const {
        return (flags & attr::OUTER_CACHE_MASK) >> attr::OUTER_CACHE_SHIFT;
    }
    constexpr uint32_t level() const { return (flags & attr::LEVEL_MASK) >> attr::LEVEL_SHIFT; }
    // With a mask of several bits this is true when at least one of them is set, so it cannot test
    // a field for a particular value.
    constexpr bool has(uint32_t bit) const { return (flags & bit) != 0; }
    // Joins the two separate bits into a number from 0 to 3: flags of 0x04000800 have both set and
    // give 2 | 1 = 3.
    constexpr uint32_t securityState() const {
        return (has(attr::SECURITY_BIT1) ? 2u : 0u) | (has(attr::SECURITY_BIT0) ? 1u : 0u);
    }
    // 0 none, 1 ATS-translated, 2 non-stallable, 3 translation-fault flow.
    constexpr uint32_t translationCode() const {
        return (has(attr::TRANSLATION_BIT1) ? 2u : 0u) | (has(attr::TRANSLATION_BIT0) ? 1u : 0u);
    }
    constexpr uint32_t userId() const { return static_cast<uint32_t>(userValue); }
    // A user value of 0x300000007 gives kind 3 here and user id 7 above.
    constexpr uint32_t atomicKind() const { return static_cast<uint32_t>(userValue >> 32) & 0xFu; }
    // The old four bits are cleared first, since OR alone could only add bits. A kind above 15
    // loses its upper bits (0x12 is stored as 2); the user id and bits 36-63 stay as they were.
    void setAtomicKind(uint32_t kind) {
        userValue = (userValue & ~(uint64_t{0xF} << 32)) | (uint64_t{kind & 0xFu} << 32);
    }

    // The context word counts too, so two records that differ only there are different.
    constexpr bool operator==(const TransactionAttributes& o) const {
        return flags == o.flags && masterId == o.masterId && userValue == o.userValue && context == o.context;
    }
    constexpr bool operator!=(const TransactionAttributes& o) const { return !(*this == o); }
    // The cache-key order: flags, user value, master id, context word.
    constexpr bool operator<(const TransactionAttributes& o) const {
        // Uses the same four fields as operator==, so neither record sorts before the other
        // exactly when they are equal. A field added to one operator must be added to the other,
        // or an ordered map would merge distinct records.
        if (flags != o.flags) return flags < o.flags;
        if (userValue != o.userValue) return userValue < o.userValue;
        if (masterId != o.masterId) return masterId < o.masterId;
        return context < o.context;
    }
};
// Two 4-byte and two 8-byte fields fill the 24 bytes without padding; these checks stop the build
// when a field is moved, resized or added.
static_assert(sizeof(TransactionAttributes) == 24);
static_assert(offsetof(TransactionAttributes, masterId) == 4);
static_assert(offsetof(TransactionAttributes, userValue) == 8);
static_assert(offsetof(TransactionAttributes, context) == 16);

}  // namespace qfx
