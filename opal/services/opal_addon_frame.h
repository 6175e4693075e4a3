#pragma once
// What every add-on shares: its table of functions (name, handler,
// description text) registered with an instance's decoder, and the answers
// of the handler shape. A handler reads its arguments through the request's
// readers (a missing or mistyped one leaves as an exception, which the
// decoder answers), runs its own checks, calls one delegate and answers at
// once through the instance's send interface.

#include <cstddef>

#include "opal/core/opal_error_code.h"
#include "opal/core/opal_wordjson_writer.h"
#include "opal/instance/opal_instance.h"
#include "opal/msg/opal_received_request.h"

namespace opal {
namespace r0main {

// One row of an add-on's function table.
template <class T>
struct OpalAddonFunction {
    const char* name;
    void (T::*handler)(OpalReceivedRequest&);
    // The function's description, a strict JSON text.
    const char* description;
};

// Registers the table's functions in order, with addon as their object. A
// failure (a name already registered) leaves at once; the functions
// registered before it stay. Call it from one translation unit per add-on
// class, so that its map entry type is instantiated once.
template <class T, size_t N>
void registerAddonFunctions(OpalInstance& instance, T* addon, const OpalAddonFunction<T> (&functions)[N],
                            const char* className) {
    for (const OpalAddonFunction<T>& function : functions) {
        instance.functionDecoder.registerFunction(addon, function.name, function.handler,
                                                  function.description, className);
    }
}

// Hands the request's response (its own buffer, no copy) to the instance's
// send interface; an instance without one drops it.
void sendResponse(OpalInstance& instance, OpalReceivedRequest& request);
// An error response with a fixed code and message and no error data, sent.
void answerError(OpalInstance& instance, OpalReceivedRequest& request, OpalErrorCode code,
                 const char* message);
// A success response with a Null result, sent.
void answerNull(OpalInstance& instance, OpalReceivedRequest& request);

// A success response whose result write appends to the response, sent.
template <class Write>
void answerResult(OpalInstance& instance, OpalReceivedRequest& request, Write write) {
    write(request.beginResponse());
    sendResponse(instance, request);
}

// The answer to a delegate's code: any code but E_ok answers that code with
// the function's failure message (the out-parameters are dropped); E_ok
// answers the result that write appends.
template <class Write>
void answerDelegateResult(OpalInstance& instance, OpalReceivedRequest& request, OpalErrorCode code,
                          const char* failureMessage, Write write) {
    if (code != E_ok) {
        answerError(instance, request, code, failureMessage);
        return;
    }
    answerResult(instance, request, write);
}

}  // namespace r0main
}  // namespace opal
