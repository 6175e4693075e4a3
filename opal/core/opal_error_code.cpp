/*
 * Turns error codes into text with a switch generated from opal_error_codes.def, so a code added
 * there is named here too.
 */
#include "opal/core/opal_error_code.h"

#include <cstdio>

namespace opal {
namespace r0main {

namespace {
const char kUnknownCodeName[] = "(unknown error code)";
}

const char* getErrorCodeName(OpalErrorCode code) {
    switch (code) {
#define OPAL_ERROR_CODE(name, value) \
    case name:                       \
        return #name;
#include "opal/core/opal_error_codes.def"
#undef OPAL_ERROR_CODE
    }
    return kUnknownCodeName;
}

std::string errorCodeToString(OpalErrorCode code) {
    const char* name = getErrorCodeName(code);
    // Compares addresses, not text: an unnamed code yields that very array.
    if (name != kUnknownCodeName) return name;
    char text[128];
    // Widened so that negating the lowest 32-bit value cannot overflow; -5 gives "-0x0005".
    const long long value = code;
    if (value < 0) {
        std::snprintf(text, sizeof text, "(unknown error code -0x%04llx)", -value);
    } else {
        std::snprintf(text, sizeof text, "(unknown error code 0x%04llx)", value);
    }
    return text;
}

}  // namespace r0main
}  // namespace opal
