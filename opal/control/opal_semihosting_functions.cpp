// The semihosting add-on's functions: input for a read, and the two answers
// to an offered call.
#include "opal/control/opal_control_keys.h"
#include "opal/control/opal_instance_semihosting.h"

namespace opal {
namespace r0main {

// The limits in this text are prose for clients; the handler enforces kMaxInputDescriptors and
// kMaxQueuedBytes, so a change to either needs the text changed too.
const OpalAddonFunction<OpalInstanceSemihosting> OpalInstanceSemihosting::kInputFunctions[1] = {
    {"semihosting_provideInputData", &OpalInstanceSemihosting::semihosting_provideInputData,
     R"({"description":"Feeds user input as a sequence of bytes into the model for a semihosted read. Empty )"
     R"(data ends a blocking read that waits for input of the descriptor. A descriptor queues at most )"
     R"(16 MiB, and input is taken for at most 256 descriptors.",)"
     R"("args":{)"
     R"("data":{"type":"ByteArray","description":"The bytes, in order."},)"
     R"("fDes":{"type":"NumberU64","description":"File descriptor number, as the FDES field of )"
     R"(OPAL_SEMIHOSTING_INPUT_REQUEST gives it."},)"
     R"("instId":{"type":"NumberU64","description":"Id of the instance."}},)"
     R"("errors":["E_unknown_instance_id","E_unknown_file_descriptor","E_data_size_error"],)"
     R"("retval":{"type":"Null","description":"Nothing."}})"},
};

// Both functions work only while semihostingCall() has the call on offer to the caller; at other
// times they answer E_invalid_context.
const OpalAddonFunction<OpalInstanceSemihosting> OpalInstanceSemihosting::kCallFunctions[2] = {
    {"semihosting_return", &OpalInstanceSemihosting::semihosting_return,
     R"({"description":"Returns a value from a semihosting override function. A client calls it from within )"
     R"(its callback for OPAL_SEMIHOSTING_CALL_EXTENSION, with the callback's instId, before the callback )"
     R"(returns; the call then counts as handled with this value.",)"
     R"("args":{)"
     R"("instId":{"type":"NumberU64","description":"Id of the instance."},)"
     R"("retval":{"type":"NumberU64","description":"The value of the semihosting call."}},)"
     R"("errors":["E_unknown_instance_id","E_invalid_context"],)"
     R"("retval":{"type":"Null","description":"Nothing."}})"},
    {"semihosting_notImplemented", &OpalInstanceSemihosting::semihosting_notImplemented,
     R"({"description":"If a client has registered the OPAL_SEMIHOSTING_CALL_EXTENSION event source but only )"
     R"(wants to override a subset of the semihosting functions, it can call semihosting_notImplemented() )"
     R"(from within the ec_FOO() callback function for OPAL_SEMIHOSTING_CALL_EXTENSION. The call is then )"
     R"(offered to the next client, or left to the model.",)"
     R"("args":{"instId":{"type":"NumberU64","description":"Id of the instance."}},)"
     R"("errors":["E_unknown_instance_id","E_invalid_context"],)"
     R"("retval":{"type":"Null","description":"Nothing."}})"},
};

// Queues bytes that readData() takes out on the model's side. Both arguments are read before the
// lock is taken, so a malformed request leaves the queues alone.
void OpalInstanceSemihosting::semihosting_provideInputData(OpalReceivedRequest& request) {
    uint64_t fileDescriptor = 0;
    std::vector<uint8_t> data;
    request.getMandatoryArgU64(controlkeys::kFDes, fileDescriptor);
    request.getMandatoryArgWith(
        controlkeys::kData, data,
        [](OpalWordJsonReader& reader, std::vector<uint8_t>& out) { reader.readByteArray(out); });
    uint64_t size = data.size();
    request.getArgU64(controlkeys::kSize, size);
    // The size can only shorten the data: of 8 bytes, size 5 keeps the first 5, while size 12
    // keeps all 8. Size 0 leaves nothing and so counts as empty input.
    if (size < data.size()) data.resize(size);
    {
        std::lock_guard<std::mutex> lock(inputMutex_);
        auto queue = inputQueues_.find(fileDescriptor);
        if (queue == inputQueues_.end()) {
            // Checked just for a new descriptor, so known ones can still be fed at the limit. The
            // test is >= because readData() adds queues without asking for the limit.
            if (inputQueues_.size() >= kMaxInputDescriptors) {
                answerError(*instance_, request, E_unknown_file_descriptor,
                            "Too many input file descriptors");
                return;
            }
            queue = inputQueues_.emplace(fileDescriptor, InputQueue()).first;
        }
        // Queues are not removed here: readData() holds a reference to its queue even while it
        // waits with the lock released.
        std::deque<uint8_t>& bytes = queue->second.bytes;
        // Compares with the space left, which avoids a sum that could overflow. Input is taken
        // whole or refused whole: with 10 bytes free, 10 are queued and 11 are refused.
        if (data.size() > kMaxQueuedBytes - bytes.size()) {
            answerError(*instance_, request, E_data_size_error, "Input queue full");
            return;
        }
        // A blocking read sees this flag after a wait round, clears it and returns with what is
        // queued.
        if (data.empty()) queue->second.unblock = true;
        bytes.insert(bytes.end(), data.begin(), data.end());
        // Reads of all descriptors wait on one condition variable, so waking a single waiter could
        // pick one whose queue is unchanged.
        inputChanged_.notify_all();
    }
    // Sent after the lock is released, so a waiting read need not wait for the answer to go out.
    answerNull(*instance_, request);
}

// The caller must hold callMutex_. The state alone is not enough: it is also kWaiting while the
// call is merely reported, when offeredStream_ is still null. The last test keeps other clients
// from answering an offer made to someone else.
bool OpalInstanceSemihosting::isOfferedTo(const OpalReceivedRequest& request) const {
    return callState_ == kWaiting && offeredStream_ && callerInstId(request) == offeredReceiver_;
}

// semihostingCall() releases callMutex_ while it waits, which lets this handler in.
void OpalInstanceSemihosting::semihosting_return(OpalReceivedRequest& request) {
    std::lock_guard<std::mutex> lock(callMutex_);
    if (!isOfferedTo(request)) {
        answerError(*instance_, request, E_invalid_context, "Unprompted semihosting_return() call.");
        return;
    }
    // Read first: an argument error leaves the call offered.
    uint64_t value = 0;
    request.getMandatoryArgU64(controlkeys::kRetval, value);
    returnValue_ = value;
    // Leaving kWaiting also closes the offer, so a second answer to the same call is refused.
    callState_ = kReturned;
    callChanged_.notify_all();
    answerNull(*instance_, request);
}

void OpalInstanceSemihosting::semihosting_notImplemented(OpalReceivedRequest& request) {
    std::lock_guard<std::mutex> lock(callMutex_);
    if (!isOfferedTo(request)) {
        answerError(*instance_, request, E_invalid_context, "Unprompted semihosting_notImplemented() call.");
        return;
    }
    // Only kReturned ends the round of offers, so semihostingCall() goes on to the next stream;
    // after the last one it reports the call as not handled.
    callState_ = kNotImplemented;
    callChanged_.notify_all();
    answerNull(*instance_, request);
}

}  // namespace r0main
}  // namespace opal
