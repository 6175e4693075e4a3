/*
 * Writes an error response into a buffer that may already hold other words, and picks the text to
 * answer with when a nested request failed.
 */
#include "opal/instance/opal_error_response.h"

#include "opal/core/opal_wordjson.h"

namespace opal {
namespace r0main {

size_t appendErrorResponse(OpalWordJsonWriter& out, uint64_t requestId, OpalErrorCode code,
                           const std::string& message) {
    // The header starts as a placeholder; endResponseMessage gets its index once the whole message
    // follows it.
    const size_t header = out.size();
    const uint64_t words[4] = {wordjson::kPlaceholder, requestId, requestId >> 32,
                               static_cast<uint64_t>(static_cast<int64_t>(code))};
    out.append(words, 4);
    out.writeString(message);
    out.endResponseMessage(header);
    return header;
}

std::string failureText(OpalErrorCode code, const std::string& message, const char* text) {
    return code == E_timeout ? message : text;
}

}  // namespace r0main
}  // namespace opal
