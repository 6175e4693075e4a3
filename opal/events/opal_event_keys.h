#pragma once
// The argument keys of the event add-on's functions that the description
// records do not share, pre-encoded once.

#include "opal/core/opal_key.h"

namespace opal {
namespace r0main {
namespace eventkeys {

constexpr OpalPreEncodedKey kAspect("aspect");
constexpr OpalPreEncodedKey kBufferSize("bufferSize");
constexpr OpalPreEncodedKey kEbcFunc("ebcFunc");
constexpr OpalPreEncodedKey kEbcInstId("ebcInstId");
constexpr OpalPreEncodedKey kEvBufId("evBufId");
constexpr OpalPreEncodedKey kIsProxy("isProxy");
constexpr OpalPreEncodedKey kMinEsId("minEsId");
constexpr OpalPreEncodedKey kMode("mode");
constexpr OpalPreEncodedKey kRanges("ranges");
constexpr OpalPreEncodedKey kReason("reason");
constexpr OpalPreEncodedKey kSyncEbc("syncEbc");
constexpr OpalPreEncodedKey kTargetInstId("targetInstId");

}  // namespace eventkeys
}  // namespace r0main
}  // namespace opal
