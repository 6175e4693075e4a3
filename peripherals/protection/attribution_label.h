// The attribution label: the user-flags word (the low 32 bits of the
// attributes' user value) as the attribution labeller writes it, and the
// answer of an attribution lookup it is made from.
#pragma once

#include <cstdint>

#include "bus/interconnect/remap_request.h"
#include "bus/records/transaction_attributes.h"
#include "peripherals/security/remap_attributes.h"

namespace loom::periph {

// LABEL_SECURE (bit 1) comes with the remap results.
constexpr uint32_t LABEL_NSC = 1u << 2;
constexpr uint32_t LABEL_EXEMPT = 1u << 3;
constexpr uint32_t LABEL_VALID = 1u << 4;

// What the attribution unit gives an address: the four flags and the bytes
// from the address to the end of its region, the address included.
struct RegionAnswer {
    bool secure = false;
    bool nsc = false;
    bool exempt = false;
    bool valid = false;
    uint64_t length = 0;
};

constexpr uint32_t attributionLabel(const RegionAnswer& answer) {
    return (answer.secure ? LABEL_SECURE : 0) | (answer.nsc ? LABEL_NSC : 0) |
           (answer.exempt ? LABEL_EXEMPT : 0) | (answer.valid ? LABEL_VALID : 0);
}

// The user-flags word: the low half of the user value.
constexpr uint32_t userFlags(const qfx::TransactionAttributes& attributes) {
    return static_cast<uint32_t>(attributes.userValue);
}
inline void setUserFlags(qfx::TransactionAttributes& attributes, uint32_t flags) {
    attributes.userValue = (attributes.userValue & ~uint64_t{0xFFFFFFFF}) | flags;
}

// The attributes a decision changes for the rest of the route: the live
// record where the mapper gives one, else the record at arrival.
inline qfx::TransactionAttributes& routeAttributes(qfx::RemapRequest& request) {
    return request.live_attributes != nullptr ? *request.live_attributes : request.attributes;
}

}  // namespace loom::periph
