// The Opal message router: one connection for every instance of the process,
// with a queue per host thread that owns channels, re-entrant delivery on
// that thread, the global instance (instId 0) with the instance registry,
// and peers (other processes, through the debug server) whose messages are
// checked before they are routed. No SystemC here: the export layer wakes
// the simulation thread through the wake hook (OpalSimulationBinding).
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "opal/core/opal_block_allocator.h"
#include "opal/core/opal_error_code.h"
#include "opal/instance/opal_connection_interface.h"
#include "opal/instance/opal_instance.h"
#include "opal/msg/opal_interface.h"
#include "opal/msg/opal_connection_budget.h"
#include "opal/msg/opal_logger.h"
#include "opal/msg/opal_received_request.h"
#include "opal/msg/opal_line_rate.h"
#include "opal/msg/opal_request_origin.h"
#include "rvx/opal/rvx_opal_registry.h"
#include "rvx/opal/rvx_opal_turns.h"

namespace rvx {

class OpalInstanceRegistry;

// The far end of a connection to another process: one channel that holds
// the instances the peer registers on it. Its messages are written on
// whichever thread sends them.
class OpalPeer {
public:
    virtual ~OpalPeer() = default;
    // Writes one message; any thread, never with the router's lock held.
    virtual void send(const uint64_t* message) = 0;
    // Bytes the queued messages of this peer take in the router (their
    // words and their places in the queues): held when a message is queued,
    // released once it is delivered or dropped.
    virtual void hold(size_t bytes) = 0;
    virtual void release(size_t bytes) = 0;
    // Called before the peer's registration request with requestId is
    // routed; its answer is the response with that id sent to the peer.
    virtual void registering(uint64_t requestId) { static_cast<void>(requestId); }
    // What keeps the blocks freed while its messages are delivered; null for
    // nobody.
    virtual opal::r0main::SpareOwner* spareOwner() { return nullptr; }
};

// Messages for a channel are delivered on the thread that registered it,
// connections in turn (each connection's messages, and the program's own,
// in their arrival order), only when that thread drains: inside
// processPendingMessages (also while a handler waits for an answer, so
// delivery nests) or drainCurrentThread. A thread that owns channels must
// drain, or every caller of its instances waits. Decoders have no lock:
// register functions on the owner thread only.
class OpalRouter : public opal::r0main::OpalConnectionInterface {
public:
    // Deliveries nested on one thread; a request beyond is refused with
    // E_not_supported_while_instance_is_blocked, a notification waits. A
    // peer's requests and notifications nest only within its share: at most
    // half of the depth the others leave (rounded up), so that one peer
    // whose deliveries wait never keeps the others out.
    static constexpr unsigned kMaxNesting = 32;
    // The levels where a thread waits for a debugger: a callback asked to be
    // waited for is waited for only by a delivery at most this deep (deeper
    // it goes without waiting), and a notification a peer caused nests only
    // that deep. The levels above serve requests that wait for no debugger,
    // whatever the peers hold: a newcomer's among them.
    static constexpr unsigned kMaxWaitingDepth = kMaxNesting - 2;
    // The longest wait of processPendingMessages (wait true) for a message.
    static constexpr std::chrono::milliseconds kWaitSlice{20};
    // Instances one peer may register.
    static constexpr size_t kMaxPeerInstances = 256;
    // Requests routed to one peer and not answered yet (those given up on
    // by answerOverdue included); one more is answered
    // E_not_supported_while_instance_is_blocked without reaching the peer.
    static constexpr size_t kMaxOwedByPeer = 16384;
    // Times a message may be forwarded within the process (one proxy
    // function passing a call on to another); one more is answered
    // E_function_not_supported_by_instance, a notification dropped: two
    // proxy functions naming each other would pass a call on for ever.
    static constexpr unsigned kMaxForwardHops = 16;
    using Clock = std::chrono::steady_clock;

    // Builds the global instance, owned by the constructing thread; what the
    // peers may make the instances keep is bound by budgetBounds.
    explicit OpalRouter(opal::r0main::OpalConnectionBudget::Bounds budgetBounds = {});
    // Destroys the global instance first; touches no simulation object and
    // logs nothing.
    ~OpalRouter() override;
    OpalRouter(const OpalRouter&) = delete;
    OpalRouter& operator=(const OpalRouter&) = delete;

    uint64_t registerChannel(opal::r0main::OpalInterface* decoder) override;
    // Queued requests for the channel are answered E_unknown_instance_id,
    // the rest of its queue is dropped; the registry forgets its instance.
    opal::r0main::OpalErrorCode unregisterChannel(uint64_t channelId) override;
    // On a thread that owns a channel: delivers everything deliverable, and
    // with wait and nothing deliverable first waits up to kWaitSlice for a
    // message; returns 0. Elsewhere
    // E_current_thread_does_not_have_a_message_queue.
    opal::r0main::OpalErrorCode processPendingMessages(bool wait) override;
    // The router's sink; a message it does not deliver before it returns is
    // copied.
    opal::r0main::OpalInterface* getSendInterface() override { return &sink_; }
    // True at most kMaxWaitingDepth deep on the calling thread, or for an
    // instance that is no peer's.
    bool mayWaitFor(uint64_t instId) override;
    // On the calling thread's queue: what waits in the connection's turn as
    // the hold starts (all came after the request served), and then its
    // requests and notifications and the work queued behind it (its
    // removal), wait aside in their order until the last hold of it ends,
    // and then go back to the front of its turn.
    uint64_t holdServedConnection() override;
    void releaseServedConnection(uint64_t connection) override;
    // A message that can wait for the running load is a peer's request or
    // notification, delivered from its queue: it goes aside in its
    // connection's held turn (as holdServedConnection holds it) once its
    // delivery returns, behind the messages of that turn that waited for a
    // load before it, and back to its turn when the load ends. Its
    // connection's close drops it as it drops the connection's others.
    ImageLoad beginImageLoad(const uint64_t* message) override;
    void endImageLoad() override;

    // Called (on any thread) when thread's queue goes from empty to
    // non-empty; an empty function removes the hook.
    void setWakeHook(std::thread::id thread, std::function<void()> wake);
    // A top-level drain point: delivers what is deliverable on this thread,
    // nothing while a delivery runs on it.
    void drainCurrentThread();
    bool hasDeliverable(std::thread::id thread) const;
    size_t channelCount() const;

    opal::r0main::OpalInstance& globalInstance();
    // The process's budget of what peers make instances keep, which every
    // request from a peer carries.
    const std::shared_ptr<opal::r0main::OpalConnectionBudget>& connectionBudget() const { return budget_; }
    OpalInstanceRegistry& registry() { return *registry_; }
    // Gives instance a fixed instId and name on a channel owned by the
    // calling thread, without a registration request.
    void addFixedInstance(opal::r0main::OpalInstance& instance, uint64_t instId, const std::string& name);

    // For the registry. bindRoute is false when the channel is unknown or
    // already bound.
    bool bindRoute(uint64_t channelId, uint64_t instId);
    void unbindRoute(uint64_t instId);
    // Hands message to the channel as any answer goes (at once where route
    // would deliver one), whatever its words say (a registration's answer:
    // its requester has no instId yet); counted as any answer to a peer.
    void deliverToChannel(uint64_t channelId, const uint64_t* message);

    // A new channel for a peer; its instances register through
    // receiveFromPeer.
    uint64_t attachPeer(std::shared_ptr<OpalPeer> peer);
    // A complete message the peer sent (its length is its header's). Checked
    // first: a request's caller must be one of the peer's instances (caller 0
    // only for a registration, which is bound to this channel whatever its
    // "channelId"), "instance_getCppInterface..." is refused, and stream
    // creation may name only the peer's own instances as receivers; a
    // response is taken only for a request routed to this peer. Refusals are
    // answered to the peer. The rest is checked where the message is served,
    // by the origin it carries (OpalReceivedRequest).
    // The answer to a request goes to the peer that sent it, also when it
    // has unregistered the calling instance meanwhile.
    void receiveFromPeer(uint64_t channelId, const uint64_t* message);
    // Whether the peer's channel holds an instance: the peer has registered.
    bool peerRegistered(uint64_t channelId) const;
    // The peer is gone. Its requests waiting for delivery are dropped at
    // once, so that a closed peer's requests (its registration among them)
    // take no turn of the thread that serves instance 0. On that thread: its
    // instances are unregistered (their streams closed by the registry), each request
    // routed to it and not answered is answered E_not_connected, its own
    // requests owed by other peers or waiting for delivery are forgotten, and
    // so is what instances keep for it (they release it as its instances go).
    void detachPeer(uint64_t channelId);
    // Drops the requests and notifications the peer of the channel sent that
    // wait for delivery (its hold on them released); whether there were any.
    // The channel may be detached already.
    bool dropQueuedFrom(uint64_t channelId);
    // Runs work on the thread that delivers instance 0: at once when that is
    // the calling thread, else queued there like a message, in turn behind
    // what the connection `behind` has waiting there (0: the program).
    void runOnGlobalThread(std::function<void()> work, uint64_t behind);

    // Requests of this process's instances routed to a peer hold a thread of
    // the process until answered. Each routed at or before sentBefore and
    // not answered is answered E_timeout "no answer from <instance> within
    // <within>" to its caller and given up on: it stays owed by the peer
    // (within kMaxOwedByPeer) until the peer answers it, and that late
    // answer is dropped quietly. Returns when the oldest such request still
    // waiting was routed (Clock::time_point::max() for none). A peer's own
    // requests, whose caller is not in this process, never time out.
    Clock::time_point answerOverdue(Clock::time_point sentBefore, const std::string& within);
    // Called (on any thread, without the router's lock) when such a request
    // is routed to a peer that owed none: the sweep is due again. An empty
    // function removes the hook.
    void setAwaitedHook(std::function<void()> hook);
    // Writes the counts of the router's rate-limited lines held back since
    // their last line, those whose interval is over (final: all); returns
    // when the next is due (Clock::time_point::max() for none).
    Clock::time_point sayHeldBack(Clock::time_point now, bool final = false);

private:
    enum class Kind : uint8_t { Request, Notification, Response, Task };
    struct ThreadQueue;
    struct Channel;
    // What a message brings beside its words.
    struct Origin {
        // The peer that sent it, whose hold is released once it is consumed.
        std::shared_ptr<OpalPeer> peer;
        // Asked on the delivering thread just before delivery (a Task's whole
        // work); false drops the message.
        std::function<bool()> gate;
        // The connection the message was sent or made for, which marks the
        // delivered request (0 for the program: brace initialisation
        // zeroes it); peer is set only for what the peer itself sent.
        uint64_t peerChannel;
        // How often the message was forwarded within the process on its way
        // (a proxy function's call passed on to its target; zeroed alike).
        unsigned hops;
        // Made as the program's work on something filed for peerChannel
        // (OpalProgramWork): done with its authority, also once it has
        // closed.
        bool programWork;
    };
    // The mark of a request delivered from a peer's channel.
    class PeerOrigin final : public opal::r0main::OpalRequestOrigin {
    public:
        PeerOrigin(const OpalRouter& router, uint64_t channelId, bool programWork)
            : router_(router), channelId_(channelId), programWork_(programWork) {}
        uint64_t connectionId() const override { return channelId_; }
        bool programWork() const override { return programWork_; }
        bool holdsInstance(uint64_t instId) const override;
        bool isProgramInstance(uint64_t instId) const override;
        bool connected() const override;
        const std::shared_ptr<opal::r0main::OpalConnectionBudget>& budget() const override {
            return router_.budget_;
        }
        std::shared_ptr<const opal::r0main::OpalRequestOrigin> keep() const override {
            return std::make_shared<PeerOrigin>(*this);
        }

    private:
        const OpalRouter& router_;
        uint64_t channelId_;
        bool programWork_;
    };
    // A request routed to a peer and not answered yet.
    struct Owed {
        uint64_t target;
        // The channel it counts against: the asking peer's, else the one
        // served when it was asked, else the target's.
        uint64_t payer;
        // When it was routed, for a caller of this process that waits for it;
        // max() for a peer's request, which never times out.
        Clock::time_point awaitedSince;
        // Its caller was answered E_timeout: the peer's answer is dropped.
        bool givenUp = false;
        bool awaited() const { return !givenUp && awaitedSince != Clock::time_point::max(); }
    };
    // An owed request a thread of this process waits for: when it was
    // routed, then which it is.
    struct Awaited {
        Clock::time_point since;
        uint64_t channelId;
        uint64_t requestId;
        bool operator<(const Awaited& other) const {
            return std::tie(since, channelId, requestId) <
                   std::tie(other.since, other.channelId, other.requestId);
        }
    };
    // An owed request where it is owed: the owing channel, the request id.
    using OwedKey = std::pair<uint64_t, uint64_t>;
    struct OwedKeyHash {
        size_t operator()(const OwedKey& key) const {
            return std::hash<uint64_t>()(key.second * 0x9E3779B97F4A7C15ull ^ key.first);
        }
    };
    struct Envelope {
        Channel* channel;
        Kind kind;
        opal::r0main::OpalWords words;  // block storage: a large message goes back once consumed
        Origin origin;
    };
    struct Channel {
        uint64_t id;
        opal::r0main::OpalInterface* decoder;  // null for a peer
        ThreadQueue* queue;                    // of the thread that registered it; null for a peer
        std::shared_ptr<OpalPeer> peer = nullptr;
        std::vector<uint64_t> instIds = {};  // at most one unless a peer's
        // A peer's: requests routed to it and not answered, by request id.
        std::unordered_map<uint64_t, Owed> owed = {};
        unsigned awaited = 0;  // of owed, those in awaited_
        // Requests routed to peers and not answered that count against this
        // channel (those it asked, and those the process asked it), by the
        // owing channel and request id: its close looks at these alone.
        std::unordered_set<OwedKey, OwedKeyHash> charged = {};
        // Its instances with answers owed to them in asking_ (few: a flat
        // list costs no allocation per request).
        std::vector<uint64_t> asking = {};
        unsigned active = 0;   // deliveries running through it
        bool removed = false;  // unregistered while active: freed when active is 0
        bool closing = false;  // a peer's, detached: its removal is on its way
    };
    // A request or notification being delivered: a request is answered
    // once its response leaves on the delivering thread. What its delivery
    // sends on is a forward of it when it has the same kind, id and method
    // name (the words of the delivered message, which live while it runs).
    struct Frame {
        Kind kind;
        uint64_t requestId;
        const uint64_t* words;
        unsigned hops;
        // The peer's channel that sent it, 0 for this process.
        uint64_t peerChannel;
        // A peer's request or notification from its queue may wait for the
        // image load the thread runs (deferred: beginImageLoad said it does).
        bool mayWait;
        bool answered = false;
        bool deferred = false;
    };
    // A connection's messages that wait for a request of it to end.
    struct HeldTurn {
        uint64_t connection;
        unsigned count;  // the holds of it on the thread
        std::deque<Envelope> waiting;
        // Lifted for the rest of its holds once the connection has gone:
        // what waited aside came back, and nothing more waits.
        bool lifted = false;
        // How many at the front of waiting wait for an image load: one
        // deferred later goes behind them.
        size_t deferredAhead = 0;
    };
    struct ThreadQueue {
        std::thread::id thread;
        // By the connection each was sent or made for (origin.peerChannel),
        // served in turn.
        TurnQueue<Envelope> messages;
        std::condition_variable arrived;
        unsigned depth = 0;
        std::vector<Frame*> frames;
        // Deliveries of peers' messages running on the thread (touched by
        // the owner thread only).
        unsigned peerDeliveries = 0;
        // The owner thread waits for arrivals in processPendingMessages.
        bool sleeping = false;
        std::function<void()> wake;
        unsigned channels = 0;
        // The connections held on the thread: few, often none.
        std::vector<HeldTurn> heldTurns;
        // An image load runs on the thread, and the connections whose
        // requests wait for its end, one hold of each for each request.
        bool imageLoading = false;
        std::vector<uint64_t> deferredTurns;
    };
    class Sink : public opal::r0main::OpalInterface {
    public:
        explicit Sink(OpalRouter& router) : router_(router) {}
        void opalHandleMessage(const uint64_t* message) override;

    private:
        OpalRouter& router_;
    };

    // The sink's body: routes a message by its words.
    void route(const uint64_t* message, Origin origin = {}, uint64_t answeredBy = 0);
    // Copies message into the channel's queue (lock held) and wakes its
    // thread when the queue was empty, or writes it to the channel's peer;
    // returns with the lock released.
    void push(Channel& channel, Kind kind, const uint64_t* message, std::unique_lock<std::mutex>& lock,
              Origin&& origin = Origin(), uint64_t answeredBy = 0);
    // Appends the envelope to its channel's queue (lock held), in the turn
    // of connection `turn`, and wakes the queue's thread when the queue was
    // empty; returns with the lock released.
    void enqueue(Envelope&& envelope, uint64_t turn, std::unique_lock<std::mutex>& lock);
    // The checks of receiveFromPeer for a request or notification.
    void receivePeerCall(Channel& channel, const uint64_t* message, std::unique_lock<std::mutex>& lock);
    void receivePeerResponse(Channel& channel, const uint64_t* message, std::unique_lock<std::mutex>& lock);
    // A peer's registration, bound to its channel, routed to instance 0.
    void routePeerRegistration(Channel& channel, opal::r0main::OpalReceivedRequest& request,
                               std::unique_lock<std::mutex>& lock);
    // Whether instId is one of the channel's instances (lock held).
    static bool holds(const Channel& channel, uint64_t instId);
    // The channel instId is bound to, or null (lock held).
    Channel* routeOf(uint64_t instId) const {
        const auto route = routes_.find(instId);
        return route == routes_.end() ? nullptr : route->second;
    }
    // On instance 0's thread: what detachPeer does.
    void removePeer(uint64_t channelId);
    // The requests of a peer that goes (lock held): those it owes go to
    // abandoned to be answered (but its own), those other peers owe it are
    // forgotten, and so are the answers it waits for; those it sent that
    // wait for delivery are dropped.
    void settleRequestsOf(Channel& channel, std::vector<uint64_t>& abandoned);
    // Consumes the queued envelopes sent by the peer of channelId, only its
    // requests or all it sent (lock held); whether there were any.
    bool dropSentBy(uint64_t channelId, bool requestsOnly);
    // Forgets an owed request (lock held); whether its caller had not been
    // answered yet.
    bool forgetOwed(Channel& channel, std::unordered_map<uint64_t, Owed>::iterator owed);
    // The channel a request routed to the peer of target counts against: the
    // asker's when a peer asks, else the peer's whose request the calling
    // thread serves, else target (lock held).
    Channel& payerOf(Channel& target, uint64_t requestId) const;
    // Records a request routed to the peer of channel (lock held); whether
    // the sweep is due again: no peer owed one a thread here waits for.
    bool recordOwed(Channel& channel, const uint64_t* request);
    // Answers each request E_not_connected, the target having left.
    void answerDisconnected(const std::vector<uint64_t>& requestIds);
    // Whether the envelope, queued in the turn of a held connection, waits
    // for the hold to end: what that connection sent but its answers, and
    // the work behind it.
    static bool waitsForHold(const Envelope& envelope);
    // Whether what the connection sends now passes its hold: while a thread
    // of this process waits for its answer, which it may need answers of
    // its own to give (lock held).
    bool passesHold(uint64_t connection) const;
    // Lifts the holds of connection on every thread: what waits aside goes
    // back to the front of its turn (lock held); the wake of each queue
    // that was empty is added to wakes.
    void liftHolds(uint64_t connection, std::vector<std::function<void()>>& wakes);
    // The held turn of connection on the queue, or null (lock held).
    static HeldTurn* heldTurnOf(ThreadQueue& queue, uint64_t connection);
    // One more hold of connection on the queue: a new one takes aside what
    // waits for it in the connection's turn (lock held).
    HeldTurn& holdTurn(ThreadQueue& queue, uint64_t connection);
    // Ends one hold of connection on the queue: the last puts what waited
    // aside back at the front of its turn (lock held).
    void releaseTurn(ThreadQueue& queue, uint64_t connection);
    // A delivered request that waits for the running image load: at the
    // front of its connection's held turn (lock held). False when it is not
    // kept: its connection has closed (it goes as the close drops the
    // others), or its instance has gone (answered as unregisterChannel
    // answers those queued; the lock released meanwhile).
    bool setAside(ThreadQueue& queue, Envelope& envelope, std::unique_lock<std::mutex>& lock);
    // Takes the envelopes of a held turn for which leaves holds out, handing
    // each to gone in their order (lock held); whether any left.
    static bool removeWaiting(HeldTurn& held, const std::function<bool(const Envelope&)>& leaves,
                              const std::function<void(Envelope&)>& gone);
    // Releases the envelope's hold on its peer and keeps its words (lock held).
    void consume(Envelope& envelope);
    // What a queued envelope takes: its words as allocated and its place.
    static size_t keptBytes(const Envelope& envelope);
    // Whether a response to the channel is delivered as it is routed (lock
    // held): on the thread that owns the channel, while that thread delivers
    // a message below the nesting bound, with nothing queued before it, it is
    // what the thread's drain would deliver next.
    bool deliversAtOnce(const Channel& channel) const;
    // That delivery, with the lock released during it.
    void deliverAtOnce(Channel& channel, const uint64_t* message, std::unique_lock<std::mutex>& lock);
    // Delivers what is deliverable at the queue's current depth, with the
    // lock held around each delivery but not during it; whether anything was
    // delivered.
    bool deliverAll(ThreadQueue& queue, std::unique_lock<std::mutex>& lock);
    // The delivery of deliverAll for a peer's message, or one nested in a
    // peer's delivery: what its work frees is the peer's spare, or nobody's
    // (lock held before and after, not during it).
    void deliverOwned(ThreadQueue& queue, Channel& channel, Envelope& envelope,
                      std::unique_lock<std::mutex>& lock);
    // After a delivery of deliverAll: uncounts it and consumes the envelope
    // (lock held).
    void finishDelivery(Channel& channel, Envelope& envelope);
    // One delivery; answers a request left unanswered by an exception.
    // Whether the request was deferred for the running image load and waits
    // unanswered.
    bool deliver(Channel& channel, Kind kind, const uint64_t* words, const Origin& origin);
    // Counts a delivery through the channel on its queue (lock held) ...
    static void beginDelivery(Channel& channel);
    // ... and uncounts it, freeing a channel removed meanwhile (lock held).
    void endDelivery(Channel& channel);
    // An error response to requestId, routed back to its requester.
    void answerError(uint64_t requestId, opal::r0main::OpalErrorCode code, const std::string& message);
    // The same written straight to a peer, for a request of it that was
    // routed (its registration has no instance yet to be answered at) ...
    void answerPeer(OpalPeer& peer, uint64_t requestId, opal::r0main::OpalErrorCode code,
                    const std::string& message);
    // ... or refused before it was.
    static void refusePeer(OpalPeer& peer, uint64_t requestId, opal::r0main::OpalErrorCode code,
                           const std::string& message);
    // Counts a request a peer routes under one of its instances, its
    // registrations included (lock held): each answer to it, whichever path
    // gives it, passes answerTaker ...
    void countAsking(Channel& channel, uint64_t requestId);
    // ... which counts it back (lock held); the channel to
    // take it: the instance's, else the peer's whose instance it was when
    // it asked (null for none).
    Channel* answerTaker(uint64_t instId) {
        Channel* route = routeOf(instId);
        // Only a peer's instances ask from outside, and ids are never reused:
        // an answer to this process's own instance has nothing to count.
        if ((route && !route->peer) || asking_.empty()) return route;
        return countAnswer(instId, route);
    }
    // Its count for a peer's instance, route being the instance's channel.
    Channel* countAnswer(uint64_t instId, Channel* route);
    // Marks the calling thread's innermost delivery of requestId answered.
    void markAnswered(uint64_t requestId);
    // The words of a request's or notification's method name (0 when the
    // message has none that fits in it).
    static size_t methodWordsOf(const uint64_t* message);
    // The hops of a request or notification sent on the calling thread: one
    // more than the delivery it forwards, 0 when it forwards none.
    unsigned hopsOf(Kind kind, const uint64_t* message) const;
    // Answers, or for a notification logs, a message forwarded once too often.
    void refuseForward(Kind kind, const uint64_t* message);
    // The one door of authority for a request or notification made in this
    // process: it carries the connection the calling thread acts for
    // (OpalServing), or the program's work on something filed for it
    // (OpalProgramWork, with that connection's authority), none when the
    // thread is marked as the program's own; false when the thread acts for
    // nobody known (unmarked, or between an answer and its continuation),
    // and the message is refused ...
    static bool actingFor(Origin& origin);
    // ... so: a request answered, a notification dropped with a line.
    void refuseUnknown(Kind kind, const uint64_t* message);
    // Whether the program made the message for a connection that has closed
    // (lock held): it is not delivered, and a request is answered
    // E_not_connected. What the peer itself sent is dropped at its close.
    bool madeForClosed(const Origin& origin) const;
    // The calling thread's queue, or null.
    ThreadQueue* currentQueue();
    // The thread's queue, created when absent (lock held).
    ThreadQueue& queueOf(std::thread::id thread);
    // Frees the calling thread's queue once it holds nothing (lock held).
    void releaseQueueIfIdle(ThreadQueue& queue);
    // Keeps an envelope's words for the next message (lock held).
    void recycle(opal::r0main::OpalWords&& words);
    // Whether the envelope is deliverable at the queue's depth: every
    // response and request (a request past the bound or its peer's share is
    // taken to be refused), a notification only within both.
    static bool deliverable(const ThreadQueue& queue, const Envelope& envelope);
    // Whether the queue holds a deliverable envelope (lock held).
    static bool holdsDeliverable(ThreadQueue& queue);
    // Whether a request or notification from peerChannel may nest one more
    // delivery on the queue's thread: below the bound and, for a peer's,
    // within its share.
    static bool nests(const ThreadQueue& queue, uint64_t peerChannel);

    const std::shared_ptr<opal::r0main::OpalConnectionBudget> budget_;
    const uint64_t serial_;  // tells this router's thread-local queue cache from an earlier router's
    mutable std::mutex mutex_;
    uint64_t nextChannelId_ = 1;
    std::unordered_map<uint64_t, std::unique_ptr<Channel>> channels_;
    // The channel of each bound instId; an unbound id takes no room (ids
    // are never reused, so a vector by id would grow with every binding).
    std::unordered_map<uint64_t, Channel*> routes_;
    std::unordered_map<std::thread::id, std::unique_ptr<ThreadQueue>> queues_;
    std::vector<opal::r0main::OpalWords> spareBuffers_;  // recycled envelope words
    std::function<void()> awaitedHook_;
    // The held turns on every thread: none, nearly always.
    size_t heldTurnCount_ = 0;
    // The owed requests threads of this process wait for, oldest first, so
    // that finding the overdue ones looks at those alone.
    std::set<Awaited> awaited_;
    // The peers' instances with requests routed from them and not answered
    // yet, by instId: the answers go to the peer that asked, also once it
    // has unregistered the instance.
    struct Asking {
        uint64_t channelId;
        size_t requests;
    };
    std::unordered_map<uint64_t, Asking> asking_;
    // Envelopes waiting for delivery by the peer channel that sent them, so
    // that a close with none queued looks at no queue; kept at 0 while the
    // channel lives (no allocation per message).
    std::unordered_map<uint64_t, size_t> queuedFrom_;
    opal::r0main::OpalLogger logger_{"OpalRouter"};
    // Lines a peer can make repeat: responses nobody asked for or nobody
    // waits for, messages whose delivery failed and notifications forwarded
    // too often.
    opal::r0main::OpalLineRate strayResponses_;
    opal::r0main::OpalLineRate lostResponses_;
    opal::r0main::OpalLineRate deliveryErrors_;
    opal::r0main::OpalLineRate droppedForwards_;
    opal::r0main::OpalLineRate unknownOrigins_;
    Sink sink_{*this};
    std::unique_ptr<OpalInstanceRegistry> registry_;
    std::unique_ptr<opal::r0main::OpalInstance> global_;  // last: destroyed first
};

}  // namespace rvx
