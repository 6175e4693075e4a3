/*
 * Turns response codes into text by table lookup, with one fallback for codes that have no name.
 */
#include "bus/records/tx_result.h"

#include <ostream>

namespace qfx {

namespace {
// The position is the code, so the null at index 4 must stay to keep WONTPREFETCH at 5.
constexpr const char* kResultNames[] = {
    "Undefined",      "OK",           "ABORT",          "WAIT",
    nullptr,          "WONTPREFETCH", "DECODEABORT",    "EXCLUSIVEABORT",
    "ALIGNMENTABORT", "TRANSFAULT",   "RESET_OCCURRED",
};
constexpr uint32_t kResultNameCount = sizeof(kResultNames) / sizeof(kResultNames[0]);
}  // namespace

const char* resultName(Tx_Result result) {
    // The bound is tested before the lookup because a status can be built from an arbitrary
    // number.
    const char* name = result.status < kResultNameCount ? kResultNames[result.status] : nullptr;
    return name != nullptr ? name : "Unknown";
}

std::ostream& operator<<(std::ostream& os, Tx_Result result) {
    return os << resultName(result);
}

}  // namespace qfx
