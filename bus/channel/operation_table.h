// The table through which a channel translates the coherency operation of
// the requests it carries, and the request-class test that slaves apply to
// the operation codes such a table can produce.
#pragma once

#include <cstdint>

namespace qfx {

// One byte per operation code: bits 0-5 the replacement code, bits 6-7 the
// permission bits. Codes at or beyond `length` pass unchanged with both
// permissions, as without a table (length 0).
struct OperationTable {
    const uint8_t* entries = nullptr;
    uint32_t length = 0;

    static constexpr uint32_t ALL_PERMISSIONS = 3;

    // Replaces `operation` by its entry's code and returns the entry's
    // permission bits.
    uint32_t apply(uint32_t& operation) const {
        if (operation >= length) return ALL_PERMISSIONS;
        const uint8_t entry = entries[operation];
        operation = entry & 0x3Fu;
        return entry >> 6;
    }
};

// Whether a request-class mask serves requests of class `requestClass`; a
// class of 32 or more (a table can produce up to 63) is served by no mask.
constexpr bool requestClassEnabled(uint32_t mask, uint32_t requestClass) {
    return requestClass < 32 && ((mask >> requestClass) & 1u) != 0;
}

}  // namespace qfx
