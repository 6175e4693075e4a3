#pragma once
// The requests of one instance that wait for their responses, and the
// hand-over of each response to its waiter.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "opal/msg/opal_interface.h"
#include "opal/msg/opal_logger.h"
#include "opal/msg/opal_outgoing_request.h"

namespace opal {
namespace r0main {

// Locks: setMutex guards the set and the storing of a response into its
// record, so that a record removed under it (forgetRequest, from its
// destructor) is never touched afterwards; responseMutex pairs with
// responseArrived. No code holds both. A stored response notifies only when
// a thread waits on responseArrived: a waiter counts itself in sleepers
// before it looks at its record, and the store is ordered before the count
// is read, so either the waiter sees the response or the count sees it.
class OpalPendingRequestSet : public OpalInterface, public OpalPendingRequestTracker {
public:
    explicit OpalPendingRequestSet(OpalLogger* logger);
    // Detaches the records still waiting (their pendingIn becomes null).
    ~OpalPendingRequestSet() override;
    OpalPendingRequestSet(const OpalPendingRequestSet&) = delete;
    OpalPendingRequestSet& operator=(const OpalPendingRequestSet&) = delete;

    using Continuation = std::function<void(OpalOutgoingRequest&)>;

    // Responses only (anything else throws OpalInternalError): stores a copy
    // in the waiting record with that request id and wakes the waiters, or
    // runs the record's continuation; a response nobody waits for is logged
    // and dropped.
    void opalHandleMessage(const uint64_t* message) override;

    // Adds the record and sets its pendingIn.
    void insert(OpalOutgoingRequest& request);
    // Adds a record that nobody waits for: the set keeps it until its
    // response comes and then runs then with it, on the thread that hands
    // the response over. A set destroyed first drops both unrun.
    void insert(std::shared_ptr<OpalOutgoingRequest> request, Continuation then);
    // Removes the record if present; afterwards no response is stored into it.
    void forgetRequest(OpalOutgoingRequest& request) noexcept override;
    // Waits on responseArrived until the record holds a response or is
    // abandoned, at most one wait slice (20 ms).
    void waitSlice(OpalOutgoingRequest& request);
    size_t size() const;

    std::condition_variable responseArrived;
    std::mutex responseMutex;
    mutable std::mutex setMutex;
    std::atomic<unsigned> sleepers{0};
    // Not owned; sorted by address, and kept with its capacity, so that a
    // request waits without an allocation.
    std::vector<OpalOutgoingRequest*> waiting;
    // The records of insert with a continuation, owned here (under setMutex).
    struct Answering {
        std::shared_ptr<OpalOutgoingRequest> request;
        Continuation then;
    };
    std::unordered_map<const OpalOutgoingRequest*, Answering> answering;
    OpalLogger* logger;
};

}  // namespace r0main
}  // namespace opal
