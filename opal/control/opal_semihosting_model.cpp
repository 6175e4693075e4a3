// The semihosting add-on's model side: output, input with its waits, and
// calls that a debugger may answer.
#include <chrono>

#include "opal/control/opal_instance_semihosting.h"
#include "opal/control/opal_shutdown_signal.h"
#include "opal/core/opal_error_exception.h"

namespace opal {
namespace r0main {

namespace {

// The longest a wait goes without looking at its state again.
constexpr std::chrono::milliseconds kWaitSlice{20};

// The bytes in order, eight to a word, the first in the least significant
// byte; the last word padded with zeros.
std::vector<uint64_t> packWords(const uint8_t* data, uint64_t count) {
    std::vector<uint64_t> words((count + 7) / 8);
    for (uint64_t i = 0; i < count; ++i) words[i / 8] |= uint64_t{data[i]} << (8 * (i % 8));
    return words;
}

}  // namespace

void OpalInstanceSemihosting::waitRound(std::unique_lock<std::mutex>& lock,
                                        std::condition_variable& changed) {
    OpalConnectionInterface* connection = instance_ ? instance_->connectionInterface : nullptr;
    if (connection) {
        lock.unlock();
        const OpalErrorCode rc = connection->processPendingMessages(true);
        lock.lock();
        if (rc == E_ok) return;
    }
    changed.wait_for(lock, kWaitSlice);
}

bool OpalInstanceSemihosting::writeData(uint64_t fileDescriptor, const uint8_t* data, uint64_t count) {
    EventStreamSet& set = sets_[kOutput];
    if (set.empty()) return false;
    if (count == 0) return true;
    OpalValue bytes;
    std::vector<uint64_t> words;
    for (EventStream* stream : set) {
        if (static_cast<SemihostingEventStream*>(stream)->useByteArray) {
            if (bytes.getType() != OpalValue::ByteArray) bytes.setByteArray(data, count);
        } else if (words.empty()) {
            words = packWords(data, count);
        }
    }
    set.emitEventBegin(0);
    set.writeFields([&](EventStream& stream) {
        if (static_cast<SemihostingEventStream&>(stream).useByteArray) {
            stream.writeFieldValue("DATA", bytes);
        } else {
            stream.writeFieldU64Array("DATA", words);
        }
        stream.writeFieldU64("SIZE", count);
        stream.writeFieldU64("FDES", fileDescriptor);
    });
    set.emitEventEnd();
    return true;
}

std::vector<uint8_t> OpalInstanceSemihosting::readData(uint64_t fileDescriptor, uint64_t size,
                                                       uint32_t flags) {
    std::vector<uint8_t> result;
    std::unique_lock<std::mutex> lock(inputMutex_);
    // A map's elements keep their place while others are added.
    InputQueue& queue = inputQueues_[fileDescriptor];
    bool requested = false;
    const bool blocking = !(flags & kReadNonBlocking);
    EventStreamSet& requests = sets_[kInputRequest];
    if (queue.bytes.empty() && !(flags & kReadBufferedOnly) && !requests.empty()) {
        // Forgets an unblockRead from before this read, and only that: one
        // that comes while the request is out (a synchronous callback's, or
        // another thread's) ends the wait below.
        if (blocking) interrupted_.store(false, std::memory_order_release);
        requests.emitEventBegin(0);
        requests.writeFields([&](EventStream& stream) { stream.writeFieldU64("FDES", fileDescriptor); });
        if (flags & kReadNonBlocking)
            requests.writeFields([](EventStream& stream) { stream.writeFieldBool("NONBLOCK", true); });
        if (flags & kReadRaw)
            requests.writeFields([](EventStream& stream) { stream.writeFieldBool("RAW", true); });
        requests.writeFields([&](EventStream& stream) { stream.writeFieldU64("SIZEHINT", size); });
        lock.unlock();
        requests.emitEventEnd();
        lock.lock();
        requested = true;
        if (blocking) {
            while (queue.bytes.empty()) {
                waitRound(lock, inputChanged_);
                if (queue.unblock) {
                    queue.unblock = false;
                    break;
                }
                if (interrupted_.load(std::memory_order_acquire)) {
                    interrupted_.store(false, std::memory_order_release);
                    break;
                }
                // Nobody is left to answer.
                if (inputRequestStreams_.load() == 0 || isShutdownSignalled()) break;
            }
        }
    }
    while (!queue.bytes.empty()) {
        const uint8_t byte = queue.bytes.front();
        queue.bytes.pop_front();
        result.push_back(byte);
        if ((!(flags & kReadRaw) && byte == '\n') || (size != 0 && result.size() == size)) break;
    }
    lock.unlock();
    EventStreamSet& unblocked = sets_[kInputUnblocked];
    if (requested && !unblocked.empty()) {
        unblocked.emitEventBegin(0);
        unblocked.writeFields([&](EventStream& stream) { stream.writeFieldU64("FDES", fileDescriptor); });
        unblocked.emitEventEnd();
    }
    return result;
}

void OpalInstanceSemihosting::unblockRead() {
    std::lock_guard<std::mutex> lock(inputMutex_);
    interrupted_.store(true, std::memory_order_release);
    inputChanged_.notify_all();
}

void OpalInstanceSemihosting::notifyCall(uint64_t operation, uint64_t parameter) {
    EventStreamSet& set = sets_[kCall];
    if (set.empty()) return;
    set.emitEventBegin(0);
    set.writeFields([&](EventStream& stream) { stream.writeFieldU64("OPERATION", operation); });
    set.writeFields([&](EventStream& stream) { stream.writeFieldU64("PARAMETER", parameter); });
    set.emitEventEnd();
}

std::pair<bool, uint64_t> OpalInstanceSemihosting::semihostingCall(uint64_t operation, uint64_t parameter) {
    std::unique_lock<std::mutex> lock(callMutex_);
    if (callState_ == kWaiting || callState_ == kReturned || callState_ == kNotImplemented)
        throw OpalInternalError(
            "Cannot perform a semihosting call while another semihosting call is in progress.");
    const bool offer = callState_ == kIdle;
    // The report leaves without the lock: its synchronous callbacks may lead
    // to requests that take it. Meanwhile the call counts as under way,
    // offered to nobody.
    if (offer) callState_ = kWaiting;
    lock.unlock();
    try {
        notifyCall(operation, parameter);
    } catch (...) {
        lock.lock();
        if (offer) callState_ = kIdle;
        throw;
    }
    lock.lock();
    if (!offer) return {false, 0};
    returnValue_ = 0;
    callState_ = kNotImplemented;
    const std::vector<EventStream*> streams(sets_[kCallExtension].begin(), sets_[kCallExtension].end());
    for (EventStream* candidate : streams) {
        // Gone or disabled since the call began.
        if (!sets_[kCallExtension].contains(candidate)) continue;
        auto* stream = static_cast<SemihostingEventStream*>(candidate);
        callState_ = kWaiting;
        offeredStream_ = stream;
        offeredReceiver_ = stream->receivingInstance;
        OpalEventStream::emitEventBeginWithBuffer(*stream, 0);
        stream->writeFieldU64("OPERATION", operation);
        stream->writeFieldU64("PARAMETER", parameter);
        lock.unlock();
        try {
            OpalEventStream::emitEventEnd(*stream, true);
        } catch (...) {
            lock.lock();
            offeredStream_ = nullptr;
            callState_ = kIdle;
            throw;
        }
        lock.lock();
        // Until an answer, the stream's end or the program's.
        while (callState_ == kWaiting && offeredStream_ && !isShutdownSignalled())
            waitRound(lock, callChanged_);
        offeredStream_ = nullptr;
        if (callState_ == kWaiting) {
            // The stream went without an answer: the next one is asked. At
            // shutdown nobody is.
            callState_ = kNotImplemented;
            if (isShutdownSignalled()) break;
        }
        if (callState_ == kReturned) break;
    }
    const bool handled = callState_ == kReturned;
    const uint64_t value = returnValue_;
    callState_ = kIdle;
    return {handled, handled ? value : 0};
}

}  // namespace r0main
}  // namespace opal
