#include "opal/instance/opal_request_sender.h"

#include <cstring>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_wordjson.h"
#include "opal/core/opal_wordjson_reader.h"
#include "opal/instance/opal_error_response.h"
#include "opal/msg/opal_line_rate.h"
#include "opal/msg/opal_request_origin.h"
#include "runtime/interruption.h"

namespace opal {
namespace r0main {

namespace {

const char kNoInstIdMessage[] =
    "Calling instance has no instId yet. instanceRegistry_registerInstance() must be called before calling "
    "Opal "
    "functions.";
const char kAbandonedMessage[] = "Request abandoned while waiting for its response.";
const char kStoppedMessage[] = "Callback given up at a stop from outside while waiting for its answer.";
const char kUnknownOriginMessage[] =
    "Request made on a thread that acts for nobody known, neither a connection nor the program: refused, "
    "never sent.";

// One rate for the refusals of every sender in the process.
OpalLineRate unknownOrigins;

bool hasNoInstId(uint64_t callerIdBase) {
    return (callerIdBase >> 32) == (OpalRequestSender::kNoInstIdBase >> 32);
}

// The instance a request message addresses (word 2), or 0 for words that
// are no message.
uint64_t targetOf(const OpalWordJsonWriter& message) {
    if (message.size() < 3 || (message[0] >> 60) != 0xE) return 0;
    return message[2];
}

}  // namespace

OpalRequestSender::OpalRequestSender(OpalLogger* logger) : pendingRequests(logger), logger(logger) {}

void OpalRequestSender::setConnection(OpalConnectionInterface* newConnection,
                                      OpalInterface* newSendInterface) {
    connection = newConnection;
    sendInterface = newSendInterface;
    if (!sendInterface) callerIdBase.store(kNoInstIdBase);
}

std::string OpalRequestSender::getLastErrorText() const {
    std::lock_guard<std::mutex> lock(lastErrorMutex);
    return lastError ? lastError->fullMessage() : std::string();
}

uint64_t OpalRequestSender::nextRequestId() {
    uint32_t counter = requestCounter.fetch_add(1);
    if (counter == 0 && skipZeroId) counter = requestCounter.fetch_add(1);
    return callerIdBase.load() | counter;
}

bool OpalRequestSender::sendRequest(OpalOutgoingRequest& request, bool throwOnError) {
    // A callback a debugger asked to be waited for goes without waiting
    // where the wait would take a level the thread keeps to serve others.
    if (request.waitEndsAtStop && connection && !connection->mayWaitFor(targetOf(request.messageBuffer))) {
        request.expectsResponse = false;
        request.waitEndsAtStop = false;
        request.requestWriter.notification = true;
        request.finishMessage();
        if (sendInterface) sendInterface->opalHandleMessage(request.messageBuffer.data());
        return true;
    }
    if (!request.expectsResponse) {
        request.finishMessage();
        if (sendInterface) sendInterface->opalHandleMessage(request.messageBuffer.data());
        return false;
    }
    if (!request.response.load(std::memory_order_acquire) && number(request)) {
        pendingRequests.insert(request);
        sendInterface->opalHandleMessage(request.messageBuffer.data());
        if (request.noWait) return false;
        waitForResponse(request);
    }
    if (request.response.load(std::memory_order_acquire)) readResponse(request);
    return finish(request, throwOnError);
}

void OpalRequestSender::sendRequestThen(std::shared_ptr<OpalOutgoingRequest> request, Continuation then) {
    // The record holds the outcome: no error text is made of the request,
    // whose words may be large and go out again.
    auto resume = [this, then = std::move(then)](OpalOutgoingRequest& answered) {
        readResponse(answered);
        then(answered);
    };
    if (!number(*request)) {
        resume(*request);
        return;
    }
    // Kept here as well while it leaves: an answer given at once runs the
    // continuation, and the set lets go of the record, before the send returns.
    const std::shared_ptr<OpalOutgoingRequest> sending = request;
    pendingRequests.insert(std::move(request), std::move(resume));
    sendInterface->opalHandleMessage(sending->messageBuffer.data());
}

bool OpalRequestSender::number(OpalOutgoingRequest& request) {
    const uint64_t id = nextRequestId();
    request.requestId = id;
    request.messageBuffer[request.requestWriter.headerIndex + 1] = id;
    request.requestWriter.notification = false;
    request.finishMessage();
    if (hasNoInstId(id) || !sendInterface) {
        answerHere(request, E_not_connected, kNoInstIdMessage);
        return false;
    }
    // Answered here, never routed: the answer to a request sent without an
    // id of its own (a registration's) would reach another instance.
    if (!OpalServing::actsForSomeone()) {
        if (uint64_t held = 0; unknownOrigins.admit(held))
            logger->error("%s%s\n", kUnknownOriginMessage, heldBackText(held).c_str());
        answerHere(request, E_internal_error, kUnknownOriginMessage);
        return false;
    }
    return true;
}

void OpalRequestSender::answerHere(OpalOutgoingRequest& request, OpalErrorCode code, const char* text) {
    OpalWordJsonWriter answer;
    appendErrorResponse(answer, request.requestId, code, text);
    uint64_t* words = new uint64_t[answer.size()];
    std::memcpy(words, answer.data(), answer.size() * sizeof(uint64_t));
    request.response.store(words, std::memory_order_release);
}

void OpalRequestSender::waitForResponse(OpalOutgoingRequest& request) {
    while (!request.response.load(std::memory_order_acquire)) {
        // A stop from outside (SIGINT, SIGTERM, SIGHUP) ends the run whatever
        // a debugger takes to answer its callback: checked at every slice.
        const bool stopped = request.waitEndsAtStop && glr::interrupted();
        if (request.isAbandoned() || stopped) {
            pendingRequests.forgetRequest(request);
            // A response stored before the record left the set is read.
            if (request.response.load(std::memory_order_acquire)) return;
            request.errorCode = E_operation_interrupted;
            request.errorMessage = stopped ? kStoppedMessage : kAbandonedMessage;
            return;
        }
        const OpalErrorCode rc = connection ? connection->processPendingMessages(true)
                                            : E_current_thread_does_not_have_a_message_queue;
        if (rc == E_current_thread_does_not_have_a_message_queue) {
            pendingRequests.waitSlice(request);
        } else if (rc != E_ok) {
            throw OpalErrorException(rc);
        }
    }
}

void OpalRequestSender::readResponse(OpalOutgoingRequest& request) {
    const uint64_t* words = request.response.load(std::memory_order_acquire);
    OpalWordJsonReader reader(words, words + getWordJsonValueSize(words[0]));
    const OpalWordJsonResponseReader response = reader.beginResponse();
    // Word 3 holds the code, sign-extended; the outcome follows it.
    request.errorCode = static_cast<OpalErrorCode>(static_cast<int32_t>(words[3]));
    reader.setPosition(words + 4);
    if (request.errorCode == E_ok) {
        request.result = reader.readRawValue();
        return;
    }
    reader.readString(request.errorMessage);
    if (!reader.atEnd()) request.errorData = reader.readRawValue();
}

bool OpalRequestSender::finish(OpalOutgoingRequest& request, bool throwOnError) {
    if (request.errorCode == E_ok) return true;
    OpalErrorExceptionRequest failure =
        makeRequestException(request, logger->name, logger->getInstanceName(targetOf(request.messageBuffer)));
    if (throwOnError) throw failure;
    std::lock_guard<std::mutex> lock(lastErrorMutex);
    lastError.emplace(std::move(failure));
    return false;
}

}  // namespace r0main
}  // namespace opal
