#pragma once
// An error response built without the request it answers, from the request
// id alone: for answers the sender or the router gives in the target's place.

#include <cstddef>
#include <cstdint>
#include <string>

#include "opal/core/opal_error_code.h"
#include "opal/core/opal_wordjson_writer.h"

namespace opal {
namespace r0main {

// Appends a complete response message: the header, the id, the id's upper
// half (the requester's instId), the code and the message, no data. Returns
// the index of its header word.
size_t appendErrorResponse(OpalWordJsonWriter& out, uint64_t requestId, OpalErrorCode code,
                           const std::string& message);

// What a function answers when its own request to another instance failed
// with code and message: that message when the request timed out (it names
// the instance that did not answer in time), else the function's text.
std::string failureText(OpalErrorCode code, const std::string& message, const char* text);

}  // namespace r0main
}  // namespace opal
