#pragma once
// The sender of an instance's requests: numbers them, sends them, waits for
// their responses and reads the outcome.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "opal/instance/opal_connection_interface.h"
#include "opal/instance/opal_pending_request_set.h"
#include "opal/msg/opal_interface.h"
#include "opal/msg/opal_logger.h"
#include "opal/msg/opal_outgoing_request.h"

namespace opal {
namespace r0main {

class OpalRequestSender {
public:
    // callerIdBase while the instance has no instId.
    static constexpr uint64_t kNoInstIdBase = 0xE000000000000000ULL;

    explicit OpalRequestSender(OpalLogger* logger);
    OpalRequestSender(const OpalRequestSender&) = delete;
    OpalRequestSender& operator=(const OpalRequestSender&) = delete;

    // True when a response without error was read; false for a notification,
    // a noWait request, or (throwOnError false) an error response, whose
    // full text getLastErrorText then gives. Without an instId the request is
    // answered here with E_not_connected and nothing is sent. While waiting
    // it lets the connection deliver on this thread, or, on a thread without
    // a message queue, waits on the pending set; a record seen abandoned, or
    // a callback's (waitEndsAtStop) at a stop from outside the program,
    // leaves the set and ends as E_operation_interrupted. A record that
    // leaves without its response is removed from the pending set by its
    // destructor.
    bool sendRequest(OpalOutgoingRequest& request, bool throwOnError);
    using Continuation = OpalPendingRequestSet::Continuation;
    // The same for a caller that does not wait: returns once the request has
    // left, and then runs with the outcome read into the record (its code,
    // message and result; the last error stays) once its response has come, or an error in its
    // place (no instId, the target gone, no answer in time), on the thread
    // that delivers the instance's messages.
    void sendRequestThen(std::shared_ptr<OpalOutgoingRequest> request, Continuation then);
    // Both may be null (unconnected); without a send interface the instance
    // has no instId.
    void setConnection(OpalConnectionInterface* connection, OpalInterface* sendInterface);
    std::string getLastErrorText() const;

    OpalConnectionInterface* connection = nullptr;
    OpalInterface* sendInterface = nullptr;
    OpalPendingRequestSet pendingRequests;
    // The last error outcome (under lastErrorMutex); its text, which prints
    // the whole request, is made only when asked for.
    std::optional<OpalErrorExceptionRequest> lastError;
    mutable std::mutex lastErrorMutex;
    // Lower and upper half of the next request id; atomic, so that sends of
    // one instance from several threads never share an id.
    std::atomic<uint32_t> requestCounter{0};
    std::atomic<uint64_t> callerIdBase{kNoInstIdBase};
    OpalLogger* logger;
    // Takes the next number when the counter wraps to 0 (the global instance,
    // whose id 0 would look like the answer to a notification).
    bool skipZeroId = false;

private:
    uint64_t nextRequestId();
    // Gives the request its id and closes it; false, with the answer stored,
    // when it may not be sent: E_not_connected while the instance cannot
    // send, E_internal_error from a thread that acts for nobody known.
    bool number(OpalOutgoingRequest& request);
    // Stores an error answer to the request, as if it had come.
    static void answerHere(OpalOutgoingRequest& request, OpalErrorCode code, const char* text);
    // Waits until the record holds its response, or it is abandoned.
    void waitForResponse(OpalOutgoingRequest& request);
    // Reads the stored response into the record's outcome fields.
    void readResponse(OpalOutgoingRequest& request);
    // Throws, or records lastError, for an error outcome.
    bool finish(OpalOutgoingRequest& request, bool throwOnError);
};

}  // namespace r0main
}  // namespace opal
