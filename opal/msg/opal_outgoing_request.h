#pragma once
// The record in which an instance builds a request (or notification) to
// another instance, and into which the sender stores the response's parts.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "opal/core/opal_error_code.h"
#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_key.h"
#include "opal/core/opal_wordjson_reader.h"
#include "opal/core/opal_wordjson_writer.h"

namespace opal {
namespace r0main {

// Closes an open request message and its params object; closing again gives
// the same words, because every close recomputes the headers from the end.
void closeRequestWriter(OpalWordJsonRequestWriter& request);

class OpalOutgoingRequest;

// Whatever holds a record while it waits for its response; the record's
// destructor asks it to forget the record, so that no response is stored
// into it later.
class OpalPendingRequestTracker {
public:
    virtual void forgetRequest(OpalOutgoingRequest& request) noexcept = 0;

protected:
    ~OpalPendingRequestTracker() = default;
};

class OpalOutgoingRequest {
public:
    OpalOutgoingRequest() = default;
    OpalOutgoingRequest(const OpalOutgoingRequest&) = delete;
    OpalOutgoingRequest& operator=(const OpalOutgoingRequest&) = delete;
    ~OpalOutgoingRequest();

    // Appends the message header placeholder, id 0, the target, the method
    // and a params object holding "instId", and closes both provisionally.
    // The caller appends further params through getParams().
    void beginRequest(const OpalPreEncodedKey& method, uint64_t targetInstId);
    void beginRequest(const std::string& method, uint64_t targetInstId);

    OpalWordJsonObjectWriter& getParams() { return requestWriter.params; }
    // Closes the message as it stands (again harmless).
    void finishMessage();

    // Marks the request as abandoned by its waiter (any thread).
    void abandon() { abandoned.store(1, std::memory_order_release); }
    bool isAbandoned() const { return abandoned.load(std::memory_order_acquire) != 0; }

    // The response's words, stored once by the pending-request set; owned.
    std::atomic<uint64_t*> response{nullptr};
    // The result of a success response, the data of an error response.
    OpalWordJsonReader result;
    OpalWordJsonReader errorData;
    OpalWordJsonWriter messageBuffer;
    OpalWordJsonRequestWriter requestWriter;
    OpalErrorCode errorCode = E_no_response_yet;
    std::string errorMessage;
    bool expectsResponse = true;
    bool noWait = false;
    // A callback a debugger is waited for: a stop from outside the program
    // (glr::interrupted()) ends the wait, whatever the answer time allows.
    bool waitEndsAtStop = false;
    uint64_t requestId = ~uint64_t{0};
    std::atomic<uint8_t> abandoned{0};
    // The set the record waits in; null when it waits nowhere.
    std::atomic<OpalPendingRequestTracker*> pendingIn{nullptr};

private:
    template <class WriteMethod>
    void begin(uint64_t targetInstId, WriteMethod writeMethod);
};

// The exception for a request answered with an error: the record's code,
// message and error data (in the annotated one-line form), a copy of its
// message words and the two instance names. Its getCall is
// describeRequestCall of those words.
OpalErrorExceptionRequest makeRequestException(const OpalOutgoingRequest& request,
                                               const std::string& callerName, const std::string& targetName);

// The description of a failed call: "Notification:" for a notification, the
// caller, "->", the target, ".", the method and the params without their
// braces in parentheses; "(no message)" without words. Words that are no
// request throw the malformed-request error.
std::string describeRequestCall(const std::vector<uint64_t>& words, const std::string& callerName,
                                const std::string& targetName);

}  // namespace r0main
}  // namespace opal
