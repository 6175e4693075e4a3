#pragma once
// The argument keys of the event add-on's functions that the description
// records do not share, pre-encoded once.

#include "opal/core/opal_key.h"

namespace opal {
namespace r0main {
namespace eventkeys {

constexpr OpalPreEncodedKey kAspect("aspect");
constexpr OpalPreEncodedKey kIsProxy("isProxy");
constexpr OpalPreEncodedKey kMinEsId("minEsId");
constexpr OpalPreEncodedKey kRanges("ranges");

}  // namespace eventkeys
}  // namespace r0main
}  // namespace opal
