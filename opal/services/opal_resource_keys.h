#pragma once
// The argument keys of the resource add-on's functions, pre-encoded once.

#include "opal/core/opal_key.h"

namespace opal {
namespace r0main {
namespace resourcekeys {

constexpr OpalPreEncodedKey kData("data");
constexpr OpalPreEncodedKey kGroup("group");
constexpr OpalPreEncodedKey kName("name");
constexpr OpalPreEncodedKey kRscId("rscId");
constexpr OpalPreEncodedKey kRscIds("rscIds");
constexpr OpalPreEncodedKey kStrings("strings");

}  // namespace resourcekeys
}  // namespace r0main
}  // namespace opal
