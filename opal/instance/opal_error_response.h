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

}  // namespace r0main
}  // namespace opal
