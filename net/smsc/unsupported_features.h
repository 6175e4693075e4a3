// The once-per-process reports of chip features the model does not have.
#pragma once

#include <cstdint>

class SMSC;

struct UnsupportedFeature {
    uint32_t number;  // absolute register number
    uint32_t bit;
    const char* message;
};

inline constexpr UnsupportedFeature kUnsupportedFeatures[] = {
#define X(number, bit, message) {number, bit, message},
#include "net/smsc/unsupported_features.def"
#undef X
};

// For each register number, the bits that have a feature to report.
inline constexpr auto kUnsupportedBits = [] {
    struct Masks {
        uint8_t bits[64] = {};
    } masks;
    for (const UnsupportedFeature& feature : kUnsupportedFeatures)
        masks.bits[feature.number] = static_cast<uint8_t>(masks.bits[feature.number] | 1u << feature.bit);
    return masks;
}();

// Reports, through the controller's diagnostic hook, each feature of
// register `number` whose bit `written` sets and that no controller of the
// process reported before.
void reportUnsupportedFeatures(const SMSC& controller, uint32_t number, uint8_t written);
