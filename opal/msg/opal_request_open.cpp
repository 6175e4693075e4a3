/*
 * Turns a failed opening into one uniform error and renders a request's params as text for
 * display.
 */
#include "opal/msg/opal_request_open.h"

#include <sstream>

#include "opal/core/opal_error_exception.h"
#include "opal/json/opal_json_printer.h"

namespace opal {
namespace r0main {

OpalWordJsonRequestReader openRequest(OpalWordJsonReader& reader) {
    try {
        return reader.beginRequest();
    } catch (const OpalErrorException&) {
        throw OpalErrorExceptionCString(E_malformatted_request, kMalformattedRequestMessage);
    }
}

std::string annotatedParamsText(OpalWordJsonRequestReader& request) {
    // The params object begins two words before its first member.
    const uint64_t* position = request.getParams().getFirstMember() - 2;
    std::ostringstream text;
    printJsonAnnotated(position, request.getEnd(), text, 0, true);
    const std::string braced = text.str();
    // Drops the outer braces: {x:1} gives x:1, and {} gives an empty text.
    return braced.size() >= 2 ? braced.substr(1, braced.size() - 2) : std::string();
}

}  // namespace r0main
}  // namespace opal
