#pragma once
// The argument and member keys of the breakpoint add-on that the description
// records do not share, pre-encoded once.

#include "opal/core/opal_key.h"

namespace opal {
namespace r0main {
namespace breakpointkeys {

constexpr OpalPreEncodedKey kAddress("address");
constexpr OpalPreEncodedKey kBptId("bptId");
constexpr OpalPreEncodedKey kBptTypes("bptTypes");
constexpr OpalPreEncodedKey kCallback("callback");
constexpr OpalPreEncodedKey kConditions("conditions");
constexpr OpalPreEncodedKey kDontStop("dontStop");
constexpr OpalPreEncodedKey kInstructionSet("instructionSet");
constexpr OpalPreEncodedKey kInterception("interception");
constexpr OpalPreEncodedKey kInterceptionParams("interceptionParams");
constexpr OpalPreEncodedKey kMask("mask");
constexpr OpalPreEncodedKey kNoCallback("noCallback");
constexpr OpalPreEncodedKey kOpcodeInfo("opcodeInfo");
constexpr OpalPreEncodedKey kPattern("pattern");
constexpr OpalPreEncodedKey kUserData("userData");

}  // namespace breakpointkeys
}  // namespace r0main
}  // namespace opal
