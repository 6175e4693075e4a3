#pragma once
// The argument keys of the instance-control add-ons' functions, pre-encoded
// once.

#include "opal/core/opal_key.h"

namespace opal {
namespace r0main {
namespace controlkeys {

constexpr OpalPreEncodedKey kCheckpointDir("checkpointDir");
constexpr OpalPreEncodedKey kData("data");
constexpr OpalPreEncodedKey kEnable("enable");
constexpr OpalPreEncodedKey kEvBufId("evBufId");
constexpr OpalPreEncodedKey kFDes("fDes");
constexpr OpalPreEncodedKey kRequest("request");
constexpr OpalPreEncodedKey kRetval("retval");
constexpr OpalPreEncodedKey kSize("size");
constexpr OpalPreEncodedKey kSteps("steps");
constexpr OpalPreEncodedKey kUnit("unit");

}  // namespace controlkeys
}  // namespace r0main
}  // namespace opal
