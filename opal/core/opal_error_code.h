#pragma once
// Error codes of the Opal debug-and-trace interface and their names.

#include <cstdint>
#include <string>

namespace opal {
namespace r0main {

// A 32-bit signed code; where a code travels in a message it is sign-extended
// to a 64-bit word.
enum OpalErrorCode : int32_t {
#define OPAL_ERROR_CODE(name, value) name = value,
#include "opal/core/opal_error_codes.def"
#undef OPAL_ERROR_CODE
};

// The enumerator name, or "(unknown error code)" for a value without a name.
const char* getErrorCodeName(OpalErrorCode code);

// The enumerator name, or "(unknown error code 0x%04llx)" (negative codes as
// "-0x%04llx" of their absolute value) for a value without a name.
std::string errorCodeToString(OpalErrorCode code);

}  // namespace r0main
}  // namespace opal
