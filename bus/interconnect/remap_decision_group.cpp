/*
 * Tracks the channels that routing decisions produced, so that a bus map change or a reset can
 * revoke them. A caller takes a snapshot before deciding and hands it back with the resulting
 * channel; comparing generation counts then shows whether the map changed or a reset ran in
 * between. A current channel is kept as a live decision, while a revoked one with calls still in
 * flight stays pending until it is destroyed and empty. The state sits in a reference-counted
 * object apart from the group, because revoking a channel can run observers that destroy the
 * group.
 */
#include "bus/interconnect/remap_decision_group.h"

#include "bus/interconnect/intrusive_list.h"
#include "bus/interconnect/reference_counter.h"

namespace qfx {

// The group's state. It outlives the group while an operation that the group
// started is still notifying (each holds a temporary reference), so that
// observers may destroy the group from inside their notification.
class RemapDecisionGroup::RemapDecisionGroup_Impl
    : public glr::ReferenceCounter<RemapDecisionGroup_Impl, unsigned int, false> {
public:
    template <typename Access>
    class DecisionList {
    public:
        // One recorded route. Live: an observer of `channel`, on
        // `liveDecisions`. Pending (revoked while calls were in flight): a
        // destroyed-and-empty observer of `pendingChannel`, on
        // `pendingDecisions`. It holds no reference on either channel.
        class Decision : public glr::list_mixin<Decision, int, true>,
                         private Channel<Access>::Observer,
                         private Channel<Access>::DestroyedAndEmptyObserver {
        public:
            explicit Decision(DecisionList* owner) : list(owner) {}
            // Leaves the channel's lists and its own list; nobody is told.
            ~Decision() override;

            // Live on `liveChannel`.
            void attach(Channel<Access>* liveChannel);
            // Revokes the live channel and becomes pending on it, or is
            // deleted when no call is in flight there.
            void withdraw();
            void bumpResetCounters();
            bool hasCallsInFlight() const;

        private:
            void channelInvalidated(Channel<Access>* revoked) override;
            void channelDestroyedAndEmpty(Channel<Access>* emptied) override;
            void becomePending(Channel<Access>* revoked);
            // Deletes this decision, telling the group's owner when that left
            // the group idle.
            void retire();

            // The list that owns this decision; retire reaches the group's state through it.
            DecisionList* list;
            Channel<Access>* channel = nullptr;
            Channel<Access>* pendingChannel = nullptr;
        };

        explicit DecisionList(RemapDecisionGroup_Impl* group) : impl(group) {}
        ~DecisionList();

        void record(Channel<Access>* channel, const Snapshot& snapshot);
        void withdrawAll();
        void bumpResetCounters();
        bool empty() { return liveDecisions.empty() && pendingDecisions.empty(); }
        bool hasCallsInFlight();

        RemapDecisionGroup_Impl* impl;
        glr::intrusive_list<Decision> liveDecisions;
        glr::intrusive_list<Decision> pendingDecisions;
    };

    explicit RemapDecisionGroup_Impl(RemapDecisionGroup* group) : owner(group) {}
    virtual ~RemapDecisionGroup_Impl() = default;
    virtual void destroy() { delete this; }

    // A snapshot not yet handed back counts as work, so the group is not idle while a decision is
    // still being made.
    bool isIdle() { return outstandingSnapshots == 0 && readDecisions.empty() && writeDecisions.empty(); }
    void notifyIfIdle() {
        if (owner != nullptr && isIdle()) owner->onIdle();
    }
    void busMapChanged() {
        glr::ScopedReference<RemapDecisionGroup_Impl> hold(this);
        withdrawLiveDecisions();
    }
    // The counters are bumped first, while the live decisions are still listed; the withdrawal
    // that follows may delete them.
    void reset() {
        glr::ScopedReference<RemapDecisionGroup_Impl> hold(this);
        readDecisions.bumpResetCounters();
        writeDecisions.bumpResetCounters();
        // Raised before the withdrawal, so a channel recorded from inside it with an older
        // snapshot still gets its reset counted by record.
        ++resetGeneration;
        withdrawLiveDecisions();
    }
    // The caller holds a reference.
    void withdrawLiveDecisions() {
        readDecisions.withdrawAll();
        writeDecisions.withdrawAll();
        // Outstanding snapshots no longer match from here on: one taken at generation 4 meets 5 in
        // record, and its channel is revoked instead of kept live.
        ++mapGeneration;
    }

    // Null once the group is being destroyed, which silences onIdle for operations that are still
    // unwinding.
    RemapDecisionGroup* owner;
    uint64_t resetGeneration = 0;
    uint64_t mapGeneration = 0;
    uint32_t outstandingSnapshots = 0;
    // Destroyed in reverse order: the write decisions go first.
    DecisionList<AccessRead> readDecisions{this};
    DecisionList<AccessWrite> writeDecisions{this};
};

using DecisionGroupState = RemapDecisionGroup::RemapDecisionGroup_Impl;

template <typename Access>
static void bumpInterconnectResets(Channel<Access>* channel) {
    ++channel->resetCounters[Channel<Access>::INTERCONNECT_RESETS];
}

// --- decisions ---

template <typename Access>
DecisionGroupState::DecisionList<Access>::Decision::~Decision() {
    // Either pointer is cleared before a callback or withdrawal deletes the decision, so these
    // removals apply only to a decision deleted while still registered.
    if (channel != nullptr) channel->removeObserver(this);
    if (pendingChannel != nullptr) pendingChannel->removeDestroyedAndEmptyObserver(this);
}

template <typename Access>
void DecisionGroupState::DecisionList<Access>::Decision::attach(Channel<Access>* liveChannel) {
    channel = liveChannel;
    channel->addObserver(this);
    list->liveDecisions.push_back(this);
}

template <typename Access>
void DecisionGroupState::DecisionList<Access>::Decision::withdraw() {
    Channel<Access>* revoked = channel;
    // Off the list before observers run, so a nested withdrawal started by one of them does not
    // meet this decision again.
    list->liveDecisions.unlink(this);
    // The extra reference keeps the channel valid after revoke, for reading its call count and
    // registering on it below.
    revoked->addReference();  // beyond the revocation's own
    revoked->revoke(this);
    channel = nullptr;
    if (revoked->callsInFlight() != 0) {
        becomePending(revoked);
        revoked->release();
    } else {
        revoked->release();
        // Deletes without calling onIdle, unlike retire; record makes its own idle check after
        // withdrawing.
        delete this;
    }
}

template <typename Access>
void DecisionGroupState::DecisionList<Access>::Decision::becomePending(Channel<Access>* revoked) {
    pendingChannel = revoked;
    revoked->addDestroyedAndEmptyObserver(this);
    list->pendingDecisions.push_back(this);
}

template <typename Access>
void DecisionGroupState::DecisionList<Access>::Decision::bumpResetCounters() {
    // A listed decision has just one of the two pointers set, so its channel is counted once.
    if (channel != nullptr) bumpInterconnectResets(channel);
    if (pendingChannel != nullptr) bumpInterconnectResets(pendingChannel);
}

template <typename Access>
bool DecisionGroupState::DecisionList<Access>::Decision::hasCallsInFlight() const {
    return (channel != nullptr && channel->callsInFlight() != 0) ||
           (pendingChannel != nullptr && pendingChannel->callsInFlight() != 0);
}

template <typename Access>
void DecisionGroupState::DecisionList<Access>::Decision::channelInvalidated(Channel<Access>* revoked) {
    // Cleared first so that the destructor, if retire runs it, does not try to remove this
    // observer from the channel that is notifying it.
    channel = nullptr;
    list->liveDecisions.unlink(this);
    if (revoked->callsInFlight() != 0)
        becomePending(revoked);
    else
        retire();
}

template <typename Access>
void DecisionGroupState::DecisionList<Access>::Decision::channelDestroyedAndEmpty(Channel<Access>*) {
    // The wait is over: with both pointers null, deleting the decision no longer touches the
    // channel.
    pendingChannel = nullptr;
    list->pendingDecisions.unlink(this);
    retire();
}

template <typename Access>
void DecisionGroupState::DecisionList<Access>::Decision::retire() {
    RemapDecisionGroup_Impl* group = list->impl;
    // onIdle may destroy the group. This reference keeps the state alive until the decision is
    // gone; the decision is already off both lists, so the list destructors cannot delete it a
    // second time.
    glr::ScopedReference<RemapDecisionGroup_Impl> hold(group);
    group->notifyIfIdle();
    delete this;
}

// --- decision lists ---

template <typename Access>
DecisionGroupState::DecisionList<Access>::~DecisionList() {
    while (Decision* decision = pendingDecisions.front()) delete decision;
    while (Decision* decision = liveDecisions.front()) delete decision;
}

template <typename Access>
void DecisionGroupState::DecisionList<Access>::record(Channel<Access>* channel, const Snapshot& snapshot) {
    glr::ScopedReference<RemapDecisionGroup_Impl> hold(impl);
    // The snapshot is given back whatever the outcome, including a null channel, which means there
    // is no route to track.
    --impl->outstandingSnapshots;
    if (channel == nullptr) {
        impl->notifyIfIdle();
        return;
    }
    const bool stale = impl->mapGeneration != snapshot.mapGeneration;
    // A reset that ran after the snapshot could not find this channel in the lists, so its count
    // is made up here. With a snapshot from generation 0 and a current generation of 1, the
    // counter rises by one, however many resets passed.
    if (impl->resetGeneration != snapshot.resetGeneration) bumpInterconnectResets(channel);
    // Only a channel decided under the current map and still having an upstream goes live;
    // anything else is revoked below.
    if (!stale && !channel->upstream.empty()) {
        (new Decision(this))->attach(channel);
        return;
    }
    // Attaching and withdrawing at once leaves a pending decision, so the group stays busy until
    // the calls have drained and later resets still reach the channel's counter.
    if (channel->callsInFlight() != 0) {
        Decision* decision = new Decision(this);
        decision->attach(channel);
        decision->withdraw();
    }
    channel->revoke();
    impl->notifyIfIdle();
}

template <typename Access>
void DecisionGroupState::DecisionList<Access>::withdrawAll() {
    // The head is read again after each step: observers told of a revoked
    // channel may record new decisions.
    while (Decision* decision = liveDecisions.front()) decision->withdraw();
}

template <typename Access>
void DecisionGroupState::DecisionList<Access>::bumpResetCounters() {
    // Bumping only changes counters and unlinks nothing, as forEach requires.
    liveDecisions.forEach([](Decision* decision) { decision->bumpResetCounters(); });
    pendingDecisions.forEach([](Decision* decision) { decision->bumpResetCounters(); });
}

template <typename Access>
bool DecisionGroupState::DecisionList<Access>::hasCallsInFlight() {
    const auto inFlight = [](Decision* decision) { return decision->hasCallsInFlight(); };
    return liveDecisions.any(inFlight) || pendingDecisions.any(inFlight);
}

// --- the group ---

RemapDecisionGroup::RemapDecisionGroup() : impl(new RemapDecisionGroup_Impl(this)) {}

RemapDecisionGroup::~RemapDecisionGroup() {
    // Live channels are revoked while the owner is still set. Dropping the initial reference then
    // frees the state, unless an operation further up the call stack holds it, in which case it
    // goes when that operation ends.
    impl->busMapChanged();
    impl->owner = nullptr;
    impl->release();
}

// Each snapshot must go back through exactly one recordDecision call. One that is never returned
// keeps the group from becoming idle, and one returned twice would throw the unsigned count off.
RemapDecisionGroup::Snapshot RemapDecisionGroup::takeSnapshot() {
    ++impl->outstandingSnapshots;
    return {impl->resetGeneration, impl->mapGeneration};
}

void RemapDecisionGroup::recordDecision(Channel<AccessRead>* channel, Snapshot snapshot) {
    impl->readDecisions.record(channel, snapshot);
}

void RemapDecisionGroup::recordDecision(Channel<AccessWrite>* channel, Snapshot snapshot) {
    impl->writeDecisions.record(channel, snapshot);
}

void RemapDecisionGroup::busMapChanged() {
    impl->busMapChanged();
}

void RemapDecisionGroup::reset() {
    impl->reset();
}

bool RemapDecisionGroup::isIdle() const {
    return impl->isIdle();
}

// Covers pending channels as well as live ones, so a revoked route still counts while its calls
// are running.
bool RemapDecisionGroup::hasChannelsInFlight() const {
    return impl->readDecisions.hasCallsInFlight() || impl->writeDecisions.hasCallsInFlight();
}

}  // namespace qfx
