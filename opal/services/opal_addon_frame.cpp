/*
 * Finishes a received request with an error or an empty success: the response is set on the
 * request first, then sent through the instance.
 */
#include "opal/services/opal_addon_frame.h"

#include <string>

namespace opal {
namespace r0main {

void sendResponse(OpalInstance& instance, OpalReceivedRequest& request) {
    // An instance without a sendInterface sends nothing, and the caller is not told.
    if (instance.sendInterface) request.finishResponse(*instance.sendInterface);
}

void answerError(OpalInstance& instance, OpalReceivedRequest& request, OpalErrorCode code,
                 const char* message) {
    request.setErrorResponse(code, message, std::string());
    sendResponse(instance, request);
}

void answerNull(OpalInstance& instance, OpalReceivedRequest& request) {
    request.setOkResponse();
    sendResponse(instance, request);
}

}  // namespace r0main
}  // namespace opal
