/*
 * Emits one diagnostic per missing chip feature, on the first register write that sets its bit,
 * whichever controller that write goes to.
 */
#include "net/smsc/unsupported_features.h"

#include <iterator>

#include "net/smsc/smsc.h"

namespace {

// One flag per feature, shared by every controller.
bool g_reported[std::size(kUnsupportedFeatures)] = {};

}  // namespace

void reportUnsupportedFeatures(const SMSC& controller, uint32_t number, uint8_t written) {
    // The mask table has 64 entries, so number must stay below 64.
    if ((written & kUnsupportedBits.bits[number]) == 0) return;
    for (std::size_t i = 0; i < std::size(kUnsupportedFeatures); ++i) {
        const UnsupportedFeature& feature = kUnsupportedFeatures[i];
        if (feature.number != number || (written >> feature.bit & 1) == 0 || g_reported[i]) continue;
        g_reported[i] = true;
        controller.diagnostic("%s", feature.message);
    }
}
