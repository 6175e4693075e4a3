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

// Reports, through the controller's diagnostic hook, each feature of
// register `number` whose bit `written` sets and that no controller of the
// process reported before.
void reportUnsupportedFeatures(const SMSC& controller, uint32_t number, uint8_t written);
