#pragma once
// Argument readers that the instance-control add-ons share.

#include "opal/core/opal_key.h"
#include "opal/msg/opal_received_request.h"

namespace opal {
namespace r0main {

// A mandatory Boolean argument: true, false or the one-word numbers 1 and 0;
// anything else is E_argument_type_mismatch "Cannot convert value to bool.".
inline bool getMandatoryArgBool(OpalReceivedRequest& request, const OpalPreEncodedKey& key) {
    bool value = false;
    request.getMandatoryArgWith(key, value,
                                [](OpalWordJsonReader& reader, bool& out) { reader.readBool(out); });
    return value;
}

}  // namespace r0main
}  // namespace opal
