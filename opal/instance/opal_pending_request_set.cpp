/*
 * Matches incoming responses to waiting requests by request id. A record enters through one of the
 * two insert overloads; opalHandleMessage takes it out again, hands it a copy of the response and
 * either wakes the threads in waitSlice or runs the stored continuation. The set changes a
 * record's pendingIn only under setMutex, together with the record's place in waiting.
 */
#include "opal/instance/opal_pending_request_set.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_wordjson.h"

namespace opal {
namespace r0main {

namespace {

constexpr std::chrono::milliseconds kPendingWaitSlice{20};

}  // namespace

OpalPendingRequestSet::OpalPendingRequestSet(OpalLogger* logger) : logger(logger) {}

OpalPendingRequestSet::~OpalPendingRequestSet() {
    std::lock_guard<std::mutex> lock(setMutex);
    // A record that outlives the set must not call forgetRequest on it from its destructor.
    for (OpalOutgoingRequest* request : waiting) request->pendingIn.store(nullptr, std::memory_order_release);
}

void OpalPendingRequestSet::opalHandleMessage(const uint64_t* message) {
    if ((message[0] >> 56) != 0xE2) {
        throw OpalInternalError(
            "OpalPendingRequestSet::opalHandleMessage() must only be called with responses.");
    }
    const uint64_t id = message[1];
    // The size counts 64-bit words from the header on: a size of 6 copies 48 bytes. Allocating
    // here keeps that work outside setMutex.
    const uint64_t length = getWordJsonValueSize(message[0]);
    std::unique_ptr<uint64_t[]> copy(new uint64_t[length]);
    std::memcpy(copy.get(), message, length * sizeof(uint64_t));
    size_t numPending;
    Answering resumed;
    {
        std::lock_guard<std::mutex> lock(setMutex);
        // A plain scan, since waiting is sorted by address and not by request id.
        for (auto it = waiting.begin(); it != waiting.end(); ++it) {
            OpalOutgoingRequest* request = *it;
            if (request->requestId != id) continue;
            waiting.erase(it);
            // Stored under setMutex, and pendingIn cleared last: a record
            // whose destructor sees pendingIn null is never touched again.
            request->response.store(copy.release(), std::memory_order_release);
            request->pendingIn.store(nullptr, std::memory_order_release);
            // From here request serves only as a key: a waiter that saw its response may already
            // have destroyed the record.
            const auto kept = answering.find(request);
            if (kept != answering.end()) {
                resumed = std::move(kept->second);
                answering.erase(kept);
            }
            break;
        }
        numPending = waiting.size();
    }
    // Runs without setMutex and after the entry was erased, because the continuation may insert
    // the same record again, as a ping round does.
    if (resumed.request) {
        resumed.then(*resumed.request);
        return;
    }
    // Still set only when no record took the copy over.
    if (copy) {
        logger->warning(
            "OpalPendingRequestSet: Received response with request id 0x%016llx but no such request is "
            "waiting "
            "for a response (numPendingRequests=%lld).\n",
            static_cast<unsigned long long>(id), static_cast<long long>(numPending));
        return;
    }
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // Passing through responseMutex before the notify means a counted waiter has either yet to
    // check its record or is already asleep, so the wake-up is not lost.
    if (sleepers.load(std::memory_order_relaxed) == 0) return;
    { std::lock_guard<std::mutex> lock(responseMutex); }
    responseArrived.notify_all();
}

void OpalPendingRequestSet::insert(OpalOutgoingRequest& request) {
    std::lock_guard<std::mutex> lock(setMutex);
    const auto at = std::lower_bound(waiting.begin(), waiting.end(), &request);
    if (at == waiting.end() || *at != &request) waiting.insert(at, &request);
    request.pendingIn.store(this, std::memory_order_release);
}

void OpalPendingRequestSet::insert(std::shared_ptr<OpalOutgoingRequest> request, Continuation then) {
    std::lock_guard<std::mutex> lock(setMutex);
    // Taken before request is moved from; the record itself stays at its address.
    OpalOutgoingRequest& record = *request;
    waiting.insert(std::lower_bound(waiting.begin(), waiting.end(), &record), &record);
    answering.emplace(&record, Answering{std::move(request), std::move(then)});
    record.pendingIn.store(this, std::memory_order_release);
}

void OpalPendingRequestSet::forgetRequest(OpalOutgoingRequest& request) noexcept {
    std::lock_guard<std::mutex> lock(setMutex);
    const auto at = std::lower_bound(waiting.begin(), waiting.end(), &request);
    if (at != waiting.end() && *at == &request) waiting.erase(at);
    request.pendingIn.store(nullptr, std::memory_order_release);
}

void OpalPendingRequestSet::waitSlice(OpalOutgoingRequest& request) {
    std::unique_lock<std::mutex> lock(responseMutex);
    sleepers.fetch_add(1);
    // Ends on a timeout too, so the caller must look at the record again.
    responseArrived.wait_for(lock, kPendingWaitSlice, [&] {
        return request.response.load(std::memory_order_seq_cst) != nullptr || request.isAbandoned();
    });
    sleepers.fetch_sub(1);
}

size_t OpalPendingRequestSet::size() const {
    std::lock_guard<std::mutex> lock(setMutex);
    return waiting.size();
}

}  // namespace r0main
}  // namespace opal
