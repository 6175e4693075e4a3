/*
 * Carries messages between decoders by the instance id in each message's third word. A channel of
 * this process belongs to the thread that registered it: messages are queued for that thread and
 * delivered when it processes or drains them, while those for a peer's channel are sent at once.
 * Deliveries nest, and the frames of those running show which requests were answered and what is
 * being forwarded. A connection's turn can be held, which keeps its messages back while others go
 * on. mutex_ guards the tables and queues and is released before handlers, peer sends and wake
 * hooks run.
 */
#include "rvx/opal/rvx_opal_router.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <string>
#include <utility>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_wordjson.h"
#include "opal/core/opal_wordjson_writer.h"
#include "opal/instance/opal_error_response.h"
#include "rvx/opal/rvx_opal_registry.h"

namespace rvx {

using opal::r0main::E_current_thread_does_not_have_a_message_queue;
using opal::r0main::E_function_not_supported_by_instance;
using opal::r0main::E_internal_error;
using opal::r0main::E_malformatted_request;
using opal::r0main::E_not_connected;
using opal::r0main::E_not_supported_while_instance_is_blocked;
using opal::r0main::E_ok;
using opal::r0main::E_unknown_instance_id;
using opal::r0main::E_unsupported_argument_value;
using opal::r0main::OpalErrorCode;
using opal::r0main::OpalErrorException;
using opal::r0main::OpalInstance;
using opal::r0main::OpalInterface;

namespace {

namespace wordjson = opal::r0main::wordjson;

constexpr const char* kGlobalInstanceName = "framework.GlobalInstance";
constexpr const char* kUnknownInstanceText = "Unknown instance id";
constexpr const char* kNestingTooDeepText = "Request nesting too deep on the delivering thread.";
constexpr const char* kUnknownOriginText =
    "made for nobody known, neither a connection nor the program: refused, never trusted.";
constexpr const char* kClosedOriginText = "The connection this request was made for has closed.";
// The number is written out here, while push compares with kMaxOwedByPeer: change both together.
constexpr const char* kTooManyOwedText =
    "16384 requests routed to connections of debuggers are not answered yet: the connection that asked "
    "them, or the one whose request this process served when it asked, else the target's, takes no more "
    "until they are.";
// Recycled envelope buffers kept for reuse, each of at most so many words;
// more, or larger ones, are freed.
constexpr size_t kMaxSpareBuffers = 64;
// 4096 words of 8 bytes are 32 KiB, so 64 spare buffers hold at most 2 MiB.
constexpr size_t kMaxSpareWords = 4096;
// What the heap takes beside each block it hands out.
constexpr size_t kAllocationHeaderBytes = 16;

std::string forwardedTooOftenText() {
    return "Forwarded " + std::to_string(OpalRouter::kMaxForwardHops) +
           " times between proxy functions without reaching an instance that implements it.";
}

// Tells routers apart in the thread-local cache, even one built where an
// earlier one was freed.
std::atomic<uint64_t> routerSerials{0};

// The calling thread's queue of the router with the serial (queues are owned
// by their router and freed only on their own thread, which clears this).
struct QueueCache {
    // 0 means that nothing is cached: serials are taken with a pre-increment and so begin at 1.
    uint64_t serial = 0;
    void* queue = nullptr;
};
// Holds one router's queue at a time. A thread that alternates between two routers misses here,
// and currentQueue looks the queue up again under the lock.
thread_local QueueCache routerQueueCache;

}  // namespace

void OpalRouter::Sink::opalHandleMessage(const uint64_t* message) {
    router_.route(message);
}

OpalRouter::OpalRouter(opal::r0main::OpalConnectionBudget::Bounds budgetBounds)
    : budget_(std::make_shared<opal::r0main::OpalConnectionBudget>(budgetBounds)), serial_(++routerSerials) {
    // The order matters: the registry's constructor registers functions with the global instance's
    // decoder, and addFixedInstance needs both. The global instance's channel belongs to the
    // constructing thread, which therefore has to process its messages.
    global_ = std::make_unique<OpalInstance>(this, std::string(), 0);
    registry_ = std::make_unique<OpalInstanceRegistry>(*this, *global_);
    addFixedInstance(*global_, 0, kGlobalInstanceName);
    // Its id 0 would make its first request's answer look like the answer to
    // a notification.
    global_->requestSender.skipZeroId = true;
    global_->requestSender.requestCounter = 1;
}

OpalRouter::~OpalRouter() {
    // The global instance goes first, as its decoder holds functions bound to the registry.
    global_.reset();
    registry_.reset();
    // Only the destroying thread's cache can be cleared from here. What other threads have cached
    // does not match the serial of any later router.
    if (routerQueueCache.serial == serial_) routerQueueCache = QueueCache();
}

OpalInstance& OpalRouter::globalInstance() {
    return *global_;
}

// Must run on the thread that is to process the instance's messages, because registerChannel ties
// the channel to its caller.
void OpalRouter::addFixedInstance(OpalInstance& instance, uint64_t instId, const std::string& name) {
    const uint64_t channelId = registerChannel(&instance.functionDecoder);
    instance.logger.name = name;
    instance.adoptInstanceId(instId, channelId);
    bindRoute(channelId, instId);
    registry_->addFixed(instId, name, channelId);
}

uint64_t OpalRouter::registerChannel(OpalInterface* decoder) {
    std::lock_guard<std::mutex> lock(mutex_);
    ThreadQueue& queue = queueOf(std::this_thread::get_id());
    ++queue.channels;
    // The cached pointer stays valid while queues_ grows, because the map holds each queue through
    // a unique_ptr.
    routerQueueCache = QueueCache{serial_, &queue};
    const uint64_t channelId = nextChannelId_++;
    channels_.emplace(channelId, std::make_unique<Channel>(Channel{channelId, decoder, &queue}));
    return channelId;
}

OpalErrorCode OpalRouter::unregisterChannel(uint64_t channelId) {
    // Collected under the lock and answered after it, because answerError goes through route,
    // which locks mutex_ itself.
    std::vector<uint64_t> refusedRequests;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = channels_.find(channelId);
        if (found == channels_.end() || found->second->removed) return E_unsupported_argument_value;
        Channel& channel = *found->second;
        if (!channel.queue) return E_unsupported_argument_value;  // a peer's: detachPeer
        for (uint64_t instId : channel.instIds)
            if (routeOf(instId) == &channel) routes_.erase(instId);
        ThreadQueue& queue = *channel.queue;
        const auto forChannel = [&channel](const Envelope& envelope) { return envelope.channel == &channel; };
        const auto refuse = [&](Envelope& envelope) {
            if (envelope.kind == Kind::Request) refusedRequests.push_back(envelope.words[1]);
            consume(envelope);
        };
        // Envelopes wait in two places, the queue and the held turns, and both are cleared. Each
        // envelope holds a plain pointer to its channel, which would dangle once the channel is
        // erased.
        queue.messages.removeAll(forChannel, refuse);
        for (HeldTurn& held : queue.heldTurns) removeWaiting(held, forChannel, refuse);
        --queue.channels;
        // A channel that is still being delivered to is only marked, and endDelivery erases it
        // when its last delivery returns. Until then lookups treat a removed channel as gone.
        if (channel.active)
            channel.removed = true;
        else
            channels_.erase(found);
        // May free the queue, so the reference must not be used after this.
        releaseQueueIfIdle(queue);
    }
    for (uint64_t requestId : refusedRequests)
        answerError(requestId, E_unknown_instance_id, kUnknownInstanceText);
    if (registry_) registry_->removeByChannel(channelId);
    return E_ok;
}

// Only the queue's own thread frees it, because no other thread can clear the pointer cached
// there. A registered channel, a running delivery, a queued message, a held turn or a wake hook
// each keep it alive.
void OpalRouter::releaseQueueIfIdle(ThreadQueue& queue) {
    if (queue.thread != std::this_thread::get_id() || queue.channels || queue.depth ||
        !queue.messages.empty() || !queue.heldTurns.empty() || queue.wake)
        return;
    if (routerQueueCache.serial == serial_) routerQueueCache = QueueCache();
    queues_.erase(queue.thread);
}

// Must be called without mutex_, which is locked here on a cache miss. A thread without a queue
// gets null, and that result is not cached, so a channel registered later is found.
OpalRouter::ThreadQueue* OpalRouter::currentQueue() {
    if (routerQueueCache.serial == serial_) return static_cast<ThreadQueue*>(routerQueueCache.queue);
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = queues_.find(std::this_thread::get_id());
    if (found == queues_.end()) return nullptr;
    routerQueueCache = QueueCache{serial_, found->second.get()};
    return found->second.get();
}

// E_ok does not say that something was delivered: with wait, the thread sleeps for at most
// kWaitSlice, tries once more and returns either way. The caller loops if it waits for something
// particular.
OpalErrorCode OpalRouter::processPendingMessages(bool wait) {
    ThreadQueue* queue = currentQueue();
    if (!queue) return E_current_thread_does_not_have_a_message_queue;
    std::unique_lock<std::mutex> lock(mutex_);
    // Another thread may have removed the thread's last channel.
    if (!queue->channels && !queue->depth) return E_current_thread_does_not_have_a_message_queue;
    if (deliverAll(*queue, lock) || !wait) return E_ok;
    // Set and read under mutex_, so that enqueue notifies only a thread that sleeps and no arrival
    // falls between the check and the sleep.
    queue->sleeping = true;
    queue->arrived.wait_for(lock, kWaitSlice, [&] { return holdsDeliverable(*queue); });
    queue->sleeping = false;
    deliverAll(*queue, lock);
    return E_ok;
}

void OpalRouter::drainCurrentThread() {
    ThreadQueue* queue = currentQueue();
    // Within a delivery nothing is done: the drain that is running takes up what is queued once
    // the handler returns.
    if (!queue || queue->depth) return;
    std::unique_lock<std::mutex> lock(mutex_);
    deliverAll(*queue, lock);
}

bool OpalRouter::hasDeliverable(std::thread::id thread) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = queues_.find(thread);
    return found != queues_.end() && holdsDeliverable(*found->second);
}

size_t OpalRouter::channelCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // A removed channel stays in the table while a delivery to it runs, so the table's size could
    // be too high.
    return static_cast<size_t>(std::count_if(channels_.begin(), channels_.end(),
                                             [](const auto& entry) { return !entry.second->removed; }));
}

void OpalRouter::setWakeHook(std::thread::id thread, std::function<void()> wake) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Creates the queue if need be, so a hook can be set before the thread registers a channel. A
    // set hook also keeps the queue from being released.
    queueOf(thread).wake = std::move(wake);
}

OpalRouter::ThreadQueue& OpalRouter::queueOf(std::thread::id thread) {
    std::unique_ptr<ThreadQueue>& queue = queues_[thread];
    if (!queue) {
        queue = std::make_unique<ThreadQueue>();
        queue->thread = thread;
    }
    return *queue;
}

// On false nothing has changed: the channel is unknown or removed, has no room left, or the id is
// already routed, since emplace does not replace a route. The limit is one id for a channel of
// this process and kMaxPeerInstances for a peer's.
bool OpalRouter::bindRoute(uint64_t channelId, uint64_t instId) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = channels_.find(channelId);
    if (found == channels_.end() || found->second->removed) return false;
    Channel& channel = *found->second;
    const size_t limit = channel.peer ? kMaxPeerInstances : 1;
    if (channel.instIds.size() >= limit) return false;
    if (!routes_.emplace(instId, &channel).second) return false;
    channel.instIds.push_back(instId);
    return true;
}

void OpalRouter::unbindRoute(uint64_t instId) {
    std::vector<uint64_t> abandoned;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto route = routes_.find(instId);
        if (route == routes_.end()) return;
        Channel& channel = *route->second;
        routes_.erase(route);
        channel.instIds.erase(std::find(channel.instIds.begin(), channel.instIds.end(), instId));
        // The instance will not answer what it still owes. Those requests are forgotten here, and
        // the ones forgetOwed returns true for are answered as disconnected after the lock is
        // released.
        for (auto owed = channel.owed.begin(); owed != channel.owed.end();) {
            if (owed->second.target != instId) {
                ++owed;
                continue;
            }
            const uint64_t requestId = owed->first;
            // Taken before forgetOwed, which may erase the entry that owed points to.
            const auto next = std::next(owed);
            if (forgetOwed(channel, owed)) abandoned.push_back(requestId);
            owed = next;
        }
    }
    answerDisconnected(abandoned);
}

// Used where the requester cannot be found by instance id, as for the answer to a registration.
// The message's instance id word is not read, and a channel that has gone drops the message
// silently.
void OpalRouter::deliverToChannel(uint64_t channelId, const uint64_t* message) {
    markAnswered(message[1]);
    std::unique_lock<std::mutex> lock(mutex_);
    answerTaker(message[1] >> 32);
    auto found = channels_.find(channelId);
    if (found == channels_.end() || found->second->removed) return;
    Channel& channel = *found->second;
    if (deliversAtOnce(channel)) {
        deliverAtOnce(channel, message, lock);
        return;
    }
    push(channel, Kind::Response, message, lock);
}

// The low 48 bits of word 0 give the message's length in words, and the buffer must hold that
// many. Word 1 is the request id. Word 2 is the target of a request or notification, and for a
// response the instance that asked. Must be called without mutex_.
void OpalRouter::route(const uint64_t* message, Origin origin, uint64_t answeredBy) {
    const uint64_t header = message[0];
    const unsigned type = wordjson::topByte(header);
    // The length must be at least 3 because words 1 and 2 are read right after this check.
    if (type < 0xE0 || type > 0xE2 || (header & wordjson::kLow48) < 3) {
        logger_.error(
            "Dropped a message whose header word 0x%016llx is no request, notification or response.\n",
            static_cast<unsigned long long>(header));
        return;
    }
    const Kind kind = type == 0xE0 ? Kind::Request : type == 0xE1 ? Kind::Notification : Kind::Response;
    const uint64_t instId = message[2];
    // A message received from a peer brings its origin along. For one made in this process the
    // origin is taken from what the calling thread is serving.
    if (kind != Kind::Response && !origin.peer) {
        origin.hops = hopsOf(kind, message);
        if (origin.hops > kMaxForwardHops) {
            refuseForward(kind, message);
            return;
        }
        if (!actingFor(origin)) {
            refuseUnknown(kind, message);
            return;
        }
    }
    if (kind == Kind::Response) {
        // Handlers answer notifications too; those answers go nowhere.
        if (message[1] == 0 && instId == 0) return;
        markAnswered(message[1]);
    }
    std::unique_lock<std::mutex> lock(mutex_);
    Channel* channel = kind == Kind::Response ? answerTaker(instId) : routeOf(instId);
    if (channel && madeForClosed(origin)) {
        // Made for a connection that has closed: nothing more is done for it.
        lock.unlock();
        if (kind == Kind::Request) answerError(message[1], E_not_connected, kClosedOriginText);
        return;
    }
    if (channel) {
        // An answer from a peer or with a gate goes through the queue, because deliverAtOnce
        // passes on an empty origin and would lose both.
        if (kind == Kind::Response && !origin.peer && !origin.gate && deliversAtOnce(*channel)) {
            deliverAtOnce(*channel, message, lock);
            return;
        }
        push(*channel, kind, message, lock, std::move(origin), answeredBy);
        return;
    }
    // Only a request is answered with an error. As that answer is itself a response, a failure to
    // place it ends in a log line and cannot start another round. A notification without a target
    // is dropped without a word.
    lock.unlock();
    if (kind == Kind::Request)
        answerError(message[1], E_unknown_instance_id, kUnknownInstanceText);
    else if (uint64_t held = 0; kind == Kind::Response && lostResponses_.admit(held))
        logger_.warning("Dropped the response with request id 0x%016llx: no instance %llu to take it.%s\n",
                        static_cast<unsigned long long>(message[1]), static_cast<unsigned long long>(instId),
                        opal::r0main::heldBackText(held).c_str());
}

// Reads channels_, so mutex_ must be held.
inline bool OpalRouter::madeForClosed(const Origin& origin) const {
    // The program's work on what a closed connection left is still done.
    return !origin.peer && origin.peerChannel && !origin.programWork && !channels_.count(origin.peerChannel);
}

// False means that the thread serves nobody known, and route refuses the message. On true,
// peerChannel is filled in for a connection's work and left untouched for the program's own.
inline bool OpalRouter::actingFor(Origin& origin) {
    using opal::r0main::OpalServing;
    // A thread nobody marked acts for nobody known: the program's own work
    // is marked as such where it is done.
    const opal::r0main::OpalRequestOrigin* acting = OpalServing::current();
    if (!OpalServing::isSomeone(acting)) return false;
    // The program's own work: this copy's mark, or the processor-model
    // library's, told by its id.
    if (acting == OpalServing::program()) return true;
    const uint64_t connection = acting->connectionId();
    if (connection == OpalServing::kProgramConnection) return true;
    // A connection's action, or the program's work on what was filed for it:
    // either has that connection's authority, no more.
    origin.peerChannel = connection;
    origin.programWork = acting->programWork();
    return true;
}

void OpalRouter::refuseUnknown(Kind kind, const uint64_t* message) {
    const bool request = kind == Kind::Request;
    // The log line is limited in rate, while the answer below is not: each refused request gets
    // one.
    if (uint64_t held = 0; unknownOrigins_.admit(held))
        logger_.error("%s: %s%s\n", request ? "Refused a request" : "Dropped a notification",
                      kUnknownOriginText, opal::r0main::heldBackText(held).c_str());
    if (request) answerError(message[1], E_internal_error, kUnknownOriginText);
}

// Entered with the lock held and left with it released on each path, so callers must not touch
// shared state afterwards.
void OpalRouter::push(Channel& channel, Kind kind, const uint64_t* message,
                      std::unique_lock<std::mutex>& lock, Origin&& origin, uint64_t answeredBy) {
    if (channel.peer) {
        // Written at once; the gate of a peer's message is for local targets.
        if (kind == Kind::Request && payerOf(channel, message[1]).charged.size() >= kMaxOwedByPeer) {
            lock.unlock();
            answerError(message[1], E_not_supported_while_instance_is_blocked, kTooManyOwedText);
            return;
        }
        const bool sweepDue = kind == Kind::Request && recordOwed(channel, message);
        // The copy keeps the peer alive while send runs without the lock, even if the channel is
        // removed meanwhile.
        const std::shared_ptr<OpalPeer> peer = channel.peer;
        std::function<void()> hook = sweepDue ? awaitedHook_ : nullptr;
        lock.unlock();
        peer->send(message);
        if (hook) hook();
        return;
    }
    const size_t length = static_cast<size_t>(message[0] & wordjson::kLow48);
    opal::r0main::OpalWords words;
    if (!spareBuffers_.empty()) {
        words = std::move(spareBuffers_.back());
        spareBuffers_.pop_back();
    }
    words.assign(message, message + length);
    Envelope envelope{&channel, kind, std::move(words), std::move(origin)};
    if (envelope.origin.peer) {
        // Charged by the buffer's capacity. consume computes the amount again when it releases it,
        // so the buffer must not be reallocated while the envelope waits, or the peer's count
        // would drift.
        envelope.origin.peer->hold(keptBytes(envelope));
        ++queuedFrom_[envelope.origin.peerChannel];
    }
    // The turn decides among whose messages this one is queued: a response under the connection
    // given in answeredBy, anything else under the connection it was made for, 0 being the
    // program.
    const uint64_t turn = kind == Kind::Response ? answeredBy : envelope.origin.peerChannel;
    enqueue(std::move(envelope), turn, lock);
}

// Counts the capacity, not the length: a 5-word message in a recycled buffer of 4096 words is
// charged 32768 bytes, plus the allocation header and the envelope.
size_t OpalRouter::keptBytes(const Envelope& envelope) {
    return envelope.words.capacity() * sizeof(uint64_t) + kAllocationHeaderBytes + sizeof(Envelope);
}

void OpalRouter::enqueue(Envelope&& envelope, uint64_t turn, std::unique_lock<std::mutex>& lock) {
    ThreadQueue& queue = *envelope.channel->queue;
    if (!queue.heldTurns.empty()) {
        HeldTurn* held = heldTurnOf(queue, turn);
        // A message is put with the waiting ones only while the hold is in force and the message
        // is of a kind that waits. A lifted hold, or a connection with something awaited, lets it
        // through to the queue.
        if (held && !held->lifted && waitsForHold(envelope) && !passesHold(turn)) {
            held->waiting.push_back(std::move(envelope));
            lock.unlock();
            return;
        }
    }
    // The wake hook runs only when the queue goes from empty to filled, since a thread with
    // messages queued was told before. It is copied under the lock and called after it, so that it
    // may use the router.
    const bool wasEmpty = queue.messages.empty();
    queue.messages.push(turn, std::move(envelope));
    if (queue.sleeping) queue.arrived.notify_one();
    std::function<void()> wake = wasEmpty ? queue.wake : nullptr;
    lock.unlock();
    if (wake) wake();
}

// Undoes what push counted, so it must run once for each envelope that goes for good, delivered or
// refused, with mutex_ held. An envelope that setAside has moved away is still waiting and must
// not be consumed.
void OpalRouter::consume(Envelope& envelope) {
    if (envelope.origin.peer) {
        envelope.origin.peer->release(keptBytes(envelope));
        envelope.origin.peer.reset();
        // Forgotten at 0 once its channel has gone.
        const auto queued = queuedFrom_.find(envelope.origin.peerChannel);
        if (queued != queuedFrom_.end() && --queued->second == 0 && channels_.count(queued->first) == 0)
            queuedFrom_.erase(queued);
    }
    envelope.origin.gate = nullptr;
    recycle(std::move(envelope.words));
}

// The small steps of every message's way, used in this file alone, are
// inline so that the way pays no call for them.
inline void OpalRouter::recycle(opal::r0main::OpalWords&& words) {
    // A large message's buffer goes back rather than wait for one like it.
    if (spareBuffers_.size() < kMaxSpareBuffers && words.capacity() <= kMaxSpareWords)
        spareBuffers_.push_back(std::move(words));
}

inline bool OpalRouter::deliverable(const ThreadQueue& queue, const Envelope& envelope) {
    const uint64_t peerChannel = envelope.origin.peerChannel;
    // Within a delivery a request is let out even where it cannot nest, because deliverAll then
    // refuses it and its requester gets an answer. A notification can stay queued, as nobody waits
    // for one.
    return queue.depth == 0 || envelope.kind != Kind::Notification ||
           (nests(queue, peerChannel) && (peerChannel == 0 || queue.depth < kMaxWaitingDepth));
}

inline bool OpalRouter::holdsDeliverable(ThreadQueue& queue) {
    return queue.messages.has([&queue](const Envelope& envelope) { return deliverable(queue, envelope); });
}

// Returns the connection to pass to releaseServedConnection, or 0 where nothing was held. Each
// nonzero result needs one release on this same thread, because the hold belongs to the thread's
// queue.
uint64_t OpalRouter::holdServedConnection() {
    ThreadQueue* queue = currentQueue();
    Origin acting{};
    if (!queue || !actingFor(acting) || acting.peerChannel == 0) return 0;
    const uint64_t connection = acting.peerChannel;
    std::lock_guard<std::mutex> lock(mutex_);
    // A closed connection's removal, and what it owes, come at once.
    const auto channel = channels_.find(connection);
    if (channel == channels_.end() || channel->second->closing) return 0;
    holdTurn(*queue, connection);
    return connection;
}

// Holds are counted, and what waits comes back at the last release. Messages already queued are
// moved out here and enqueue appends later ones behind them, so their order is kept. The returned
// reference is valid only until heldTurns changes.
OpalRouter::HeldTurn& OpalRouter::holdTurn(ThreadQueue& queue, uint64_t connection) {
    if (HeldTurn* held = heldTurnOf(queue, connection)) {
        ++held->count;
        return *held;
    }
    HeldTurn& held = queue.heldTurns.emplace_back(HeldTurn{connection, 1, {}});
    held.waiting = queue.messages.takeFrom(connection, waitsForHold);
    ++heldTurnCount_;
    return held;
}

void OpalRouter::releaseServedConnection(uint64_t connection) {
    ThreadQueue* queue = currentQueue();
    if (!queue) return;
    std::unique_lock<std::mutex> lock(mutex_);
    const bool wasEmpty = queue->messages.empty();
    releaseTurn(*queue, connection);
    // The thread delivers them as its drain goes on; one woken here, with
    // nothing else queued, drains even where no delivery runs below.
    std::function<void()> wake = wasEmpty && !queue->messages.empty() ? queue->wake : nullptr;
    lock.unlock();
    if (wake) wake();
}

void OpalRouter::releaseTurn(ThreadQueue& queue, uint64_t connection) {
    HeldTurn* held = heldTurnOf(queue, connection);
    // After two holds the first release leaves a count of 1 and everything still waiting.
    if (!held || --held->count > 0) return;
    queue.messages.putBack(connection, std::move(held->waiting));
    queue.heldTurns.erase(queue.heldTurns.begin() + (held - queue.heldTurns.data()));
    --heldTurnCount_;
}

// Started obliges the caller to end the load with endImageLoad, or later loads on this thread
// would find one still running. Deferred means that the message being served is set aside once its
// handler returns, and is delivered again after the load. Nested means that a load is running but
// this message cannot be put off.
OpalRouter::ImageLoad OpalRouter::beginImageLoad(const uint64_t* message) {
    // The queue's load and frames are its own thread's alone.
    ThreadQueue* queue = currentQueue();
    if (!queue) return ImageLoad::Nested;
    if (!queue->imageLoading) {
        queue->imageLoading = true;
        return ImageLoad::Started;
    }
    Frame* serving = queue->frames.empty() ? nullptr : queue->frames.back();
    // The innermost delivery must be this very message, come from a peer and be unanswered.
    // Otherwise repeating it would repeat other work or answer a request twice.
    if (!serving || !serving->mayWait || serving->words != message || serving->answered)
        return ImageLoad::Nested;
    serving->deferred = true;
    return ImageLoad::Deferred;
}

// Each deferral took one hold in setAside, and each is given back here. A connection with two
// deferred messages is listed twice, so its count of 2 falls to 0 and the messages return to the
// queue.
void OpalRouter::endImageLoad() {
    ThreadQueue* queue = currentQueue();
    if (!queue) return;
    std::unique_lock<std::mutex> lock(mutex_);
    queue->imageLoading = false;
    if (queue->deferredTurns.empty()) return;
    const bool wasEmpty = queue->messages.empty();
    // In the order they were deferred: each turn joins behind the others.
    for (uint64_t connection : queue->deferredTurns) releaseTurn(*queue, connection);
    queue->deferredTurns.clear();
    std::function<void()> wake = wasEmpty && !queue->messages.empty() ? queue->wake : nullptr;
    lock.unlock();
    if (wake) wake();
}

// On true the envelope has been moved away and the caller must not consume it. On false it is
// still whole and is to be finished like any other.
bool OpalRouter::setAside(ThreadQueue& queue, Envelope& envelope, std::unique_lock<std::mutex>& lock) {
    const uint64_t connection = envelope.origin.peerChannel;
    const auto channel = channels_.find(connection);
    if (channel == channels_.end() || channel->second->closing) return false;
    // The channel went while its handler ran. An envelope kept now would point to a channel about
    // to be erased, so the request is answered instead of deferred.
    if (envelope.channel->removed) {
        if (envelope.kind == Kind::Request) {
            lock.unlock();
            answerError(envelope.words[1], E_unknown_instance_id, kUnknownInstanceText);
            lock.lock();
        }
        return false;
    }
    // Behind the connection's messages that waited for a load before it,
    // ahead of what it sent after it.
    HeldTurn& held = holdTurn(queue, connection);
    // With one message deferred before (d1) and two that arrived later (n1, n2), deferredAhead is
    // 1: the new one goes in at index 1, giving d1, d2, n1, n2 and a deferredAhead of 2. The
    // minimum is needed because liftHolds empties waiting without resetting the mark.
    held.deferredAhead = std::min(held.deferredAhead, held.waiting.size());
    held.waiting.insert(held.waiting.begin() + static_cast<std::ptrdiff_t>(held.deferredAhead++),
                        std::move(envelope));
    queue.deferredTurns.push_back(connection);
    return true;
}

// Responses pass a hold, so that an answer the holder waits for can still reach it. Requests and
// notifications made in this process have no peer and pass too, but tasks wait whoever filed them.
bool OpalRouter::waitsForHold(const Envelope& envelope) {
    return envelope.kind == Kind::Task || (envelope.origin.peer && envelope.kind != Kind::Response);
}

// Called with mutex_ held: the hooks are only collected, for the caller to run after unlocking. A
// lifted entry stays in heldTurns, since its holders still release it by count, and enqueue lets
// further messages past it.
void OpalRouter::liftHolds(uint64_t connection, std::vector<std::function<void()>>& wakes) {
    for (auto& [thread, queue] : queues_) {
        HeldTurn* held = heldTurnOf(*queue, connection);
        if (!held || held->lifted) continue;
        held->lifted = true;
        const bool wasEmpty = queue->messages.empty();
        queue->messages.putBack(connection, std::move(held->waiting));
        held->waiting.clear();
        if (queue->messages.empty()) continue;
        if (queue->sleeping) queue->arrived.notify_one();
        if (wasEmpty && queue->wake) wakes.push_back(queue->wake);
    }
}

bool OpalRouter::passesHold(uint64_t connection) const {
    const auto channel = channels_.find(connection);
    return channel != channels_.end() && channel->second->awaited != 0;
}

OpalRouter::HeldTurn* OpalRouter::heldTurnOf(ThreadQueue& queue, uint64_t connection) {
    const auto held =
        std::find_if(queue.heldTurns.begin(), queue.heldTurns.end(),
                     [connection](const HeldTurn& turn) { return turn.connection == connection; });
    return held == queue.heldTurns.end() ? nullptr : &*held;
}

// Called with mutex_ held, so gone must not route anything itself. The messages that stay keep
// their order.
bool OpalRouter::removeWaiting(HeldTurn& held, const std::function<bool(const Envelope&)>& leaves,
                               const std::function<void(Envelope&)>& gone) {
    std::deque<Envelope> kept;
    size_t deferredLeft = 0;
    for (size_t at = 0; at < held.waiting.size(); ++at) {
        Envelope& envelope = held.waiting[at];
        if (leaves(envelope)) {
            gone(envelope);
            deferredLeft += at < held.deferredAhead;
        } else {
            kept.push_back(std::move(envelope));
        }
    }
    // Computed before the swap, while waiting still has its old size. With d1, d2, n1 waiting and
    // a mark of 2, the removal of d1 gives 1. Removed messages are counted only below the mark, so
    // the result cannot fall below 0.
    held.deferredAhead = std::min(held.deferredAhead, held.waiting.size()) - deferredLeft;
    const bool removed = kept.size() != held.waiting.size();
    held.waiting.swap(kept);
    return removed;
}

// False only where the target is reached through a peer and this thread is nested deeper than
// kMaxWaitingDepth. A target without a route does not stand in the way, as a request to it is
// answered with an error at once.
bool OpalRouter::mayWaitFor(uint64_t instId) {
    const ThreadQueue* queue = currentQueue();
    if (!queue || queue->depth <= kMaxWaitingDepth) return true;
    std::lock_guard<std::mutex> lock(mutex_);
    const Channel* target = routeOf(instId);
    return !target || !target->peer;
}

inline bool OpalRouter::nests(const ThreadQueue& queue, uint64_t peerChannel) {
    if (queue.depth >= kMaxNesting) return false;
    if (peerChannel == 0) return true;
    const auto own = static_cast<unsigned>(
        std::count_if(queue.frames.begin(), queue.frames.end(),
                      [&](const Frame* frame) { return frame->peerChannel == peerChannel; }));
    // A connection may take half, rounded up, of the nesting the others leave. If kMaxNesting were
    // 8, a first connection could nest 4 deep (0 to 3 are below 9 / 2), a second then 2, a third 1
    // and a fourth 1. So one connection cannot use up the depth for the rest, while the program's
    // own messages may use all of it.
    const unsigned left = kMaxNesting - (queue.depth - own);
    return own < (left + 1) / 2;
}

inline bool OpalRouter::deliversAtOnce(const Channel& channel) const {
    const ThreadQueue* queue = channel.queue;
    // The cached queue shows without a lookup that the caller is on the channel's own thread. The
    // queue must be empty, or the answer would overtake messages that came before it. A peer's
    // channel has no queue and fails the first test.
    return queue && routerQueueCache.serial == serial_ && routerQueueCache.queue == queue &&
           queue->depth > 0 && queue->depth < kMaxNesting && queue->messages.empty();
}

void OpalRouter::deliverAtOnce(Channel& channel, const uint64_t* message,
                               std::unique_lock<std::mutex>& lock) {
    // Counted before the lock is released: a nonzero active keeps the channel from being erased
    // while its handler runs. The message is not copied, so the caller's buffer must last until
    // the handler returns.
    beginDelivery(channel);
    lock.unlock();
    deliver(channel, Kind::Response, message, Origin());
    lock.lock();
    endDelivery(channel);
    lock.unlock();
}

inline void OpalRouter::beginDelivery(Channel& channel) {
    ++channel.queue->depth;
    ++channel.active;
}

// Needs mutex_, and may free the channel. The depth is lowered first because the queue is reached
// through the channel.
inline void OpalRouter::endDelivery(Channel& channel) {
    --channel.queue->depth;
    if (--channel.active == 0 && channel.removed) channels_.erase(channel.id);
}

// Entered and left with the lock held. The queue is searched afresh after each message, because
// handlers may add messages, remove channels or change the depth, so messages that arrive
// meanwhile are delivered in the same call.
bool OpalRouter::deliverAll(ThreadQueue& queue, std::unique_lock<std::mutex>& lock) {
    bool delivered = false;
    for (;;) {
        const auto next =
            queue.messages.next([&queue](const Envelope& queued) { return deliverable(queue, queued); });
        if (!queue.messages.holds(next)) return delivered;
        Envelope envelope = queue.messages.take(next);
        // Queued envelopes name live channels: removing a channel takes its
        // envelopes out of the queue.
        Channel& channel = *envelope.channel;
        // Tested again, because the connection may have closed after route let the message in.
        if (madeForClosed(envelope.origin)) {
            lock.unlock();
            if (envelope.kind == Kind::Request)
                answerError(envelope.words[1], E_not_connected, kClosedOriginText);
            lock.lock();
            consume(envelope);
            continue;
        }
        // Refused rather than left queued: the requester may be waiting for the answer further up
        // this same stack.
        if (envelope.kind == Kind::Request && !nests(queue, envelope.origin.peerChannel)) {
            lock.unlock();
            // A peer's request is answered straight to it: its registration
            // has no instance yet to be answered at.
            if (envelope.origin.peer)
                answerPeer(*envelope.origin.peer, envelope.words[1],
                           E_not_supported_while_instance_is_blocked, kNestingTooDeepText);
            else
                answerError(envelope.words[1], E_not_supported_while_instance_is_blocked,
                            kNestingTooDeepText);
            lock.lock();
            consume(envelope);
            continue;
        }
        beginDelivery(channel);
        delivered = true;
        // Only a peer's delivery, or one nested in it, says whose spares
        // its work frees: the simulation's own events pay nothing for it.
        if (envelope.origin.peer || queue.peerDeliveries) {
            deliverOwned(queue, channel, envelope, lock);
            continue;
        }
        lock.unlock();
        // The result can be ignored: only a message that came from a peer can be deferred, and
        // those took the branch above.
        deliver(channel, envelope.kind, envelope.words.data(), envelope.origin);
        lock.lock();
        finishDelivery(channel, envelope);
    }
}

void OpalRouter::deliverOwned(ThreadQueue& queue, Channel& channel, Envelope& envelope,
                              std::unique_lock<std::mutex>& lock) {
    // What the message's work frees, its words included, stays its peer's
    // spare, and nobody's for a message of this process nested in a peer's
    // delivery; the peer outlives the scope.
    const std::shared_ptr<OpalPeer> peer = envelope.origin.peer;
    const unsigned ownDelivery = peer ? 1 : 0;
    queue.peerDeliveries += ownDelivery;
    lock.unlock();
    {
        const opal::r0main::SpareOwnerScope spares(peer ? peer->spareOwner() : nullptr);
        const bool deferred = deliver(channel, envelope.kind, envelope.words.data(), envelope.origin);
        lock.lock();
        // For a deferred message only the delivery ends. Its bytes stay charged to the peer,
        // because the envelope goes on waiting in the held turn.
        if (deferred && setAside(queue, envelope, lock)) {
            endDelivery(channel);
        } else {
            finishDelivery(channel, envelope);
            // A buffer too large to recycle is still in the envelope. It is freed here, inside the
            // scope, so that it counts as this peer's spare.
            opal::r0main::OpalWords().swap(envelope.words);
        }
    }
    queue.peerDeliveries -= ownDelivery;
}

inline void OpalRouter::finishDelivery(Channel& channel, Envelope& envelope) {
    endDelivery(channel);
    consume(envelope);
}

// Runs on the channel's thread without the lock. True means that the handler deferred the message
// and did not answer it, so deliverOwned may set it aside. A failure gives false even if the
// message was deferred.
bool OpalRouter::deliver(Channel& channel, Kind kind, const uint64_t* words, const Origin& origin) {
    const bool isRequest = kind == Kind::Request;
    const bool framed = isRequest || kind == Kind::Notification;
    // A task has no words: only requests and notifications name a method.
    Frame frame{kind,        isRequest ? words[1] : 0, words,
                origin.hops, origin.peerChannel,       framed && origin.peer};
    ThreadQueue& queue = *channel.queue;
    // The frame lives on this stack, so its pointer must be gone before the return. All exceptions
    // are caught below, which makes sure that pop_back is reached.
    if (framed) queue.frames.push_back(&frame);
    OpalErrorCode code = E_ok;
    std::string text;
    try {
        // What the delivery sends on carries its origin: a request's or
        // notification's connection (none for the program's own), the
        // program for a task, and nobody known for an answer until its
        // continuation resumes the request it serves.
        const PeerOrigin peerOrigin(*this, origin.peerChannel, origin.programWork);
        const opal::r0main::OpalRequestOrigin* delivered = origin.peerChannel ? &peerOrigin : nullptr;
        const opal::r0main::OpalServing acting(kind == Kind::Response
                                                   ? opal::r0main::OpalServing::unknown()
                                                   : opal::r0main::OpalServing::of(delivered));
        // A gate that returns false keeps the message from the decoder. For a task the gate is
        // itself the work, as there are no words to hand on.
        const bool admitted = !origin.gate || origin.gate();
        if (admitted && kind != Kind::Task) channel.decoder->opalHandleDelivery(words, delivered);
    } catch (const OpalErrorException& failure) {
        code = failure.getErrorCode() == E_malformatted_request ? E_malformatted_request : E_internal_error;
        text = code == E_malformatted_request ? opal::r0main::kMalformattedRequestMessage : failure.what();
    } catch (const std::exception& failure) {
        code = E_internal_error;
        text = failure.what();
    } catch (...) {
        code = E_internal_error;
        text = "unknown exception";
    }
    if (framed) queue.frames.pop_back();
    if (code == E_ok) return frame.deferred && !frame.answered;
    if (uint64_t held = 0;
        deliveryErrors_.admitFrom(opal::r0main::OpalLineWriter::connection(channel.id), held))
        logger_.error("Exception while delivering a message to channel %llu: %s%s\n",
                      static_cast<unsigned long long>(channel.id), text.c_str(),
                      opal::r0main::heldBackText(held).c_str());
    // A handler may fail after it has answered. markAnswered has then set the flag, and the
    // requester does not get a second answer.
    if (isRequest && !frame.answered) answerError(frame.requestId, code, text);
    return false;
}

// Frames are touched by their own thread alone, so no lock is needed. The search runs from the
// innermost delivery outwards and marks one frame. An answer sent from another thread than the
// request's finds no frame and marks nothing.
inline void OpalRouter::markAnswered(uint64_t requestId) {
    if (routerQueueCache.serial != serial_) return;
    auto& frames = static_cast<ThreadQueue*>(routerQueueCache.queue)->frames;
    for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame) {
        if ((*frame)->kind == Kind::Request && (*frame)->requestId == requestId) {
            (*frame)->answered = true;
            return;
        }
    }
}

size_t OpalRouter::methodWordsOf(const uint64_t* message) {
    const size_t length = static_cast<size_t>(message[0] & wordjson::kLow48);
    if (length < 4) return 0;
    try {
        const uint64_t size = opal::r0main::getWordJsonValueSize(message[3]);
        // The method begins at word 3. In a message of 10 words it can take up to 7, and a stated
        // size of 8 gives 0, which keeps hopsOf from comparing beyond the end.
        return size <= length - 3 ? static_cast<size_t>(size) : 0;
    } catch (const OpalErrorException&) {
        return 0;
    }
}

inline unsigned OpalRouter::hopsOf(Kind kind, const uint64_t* message) const {
    if (routerQueueCache.serial != serial_) return 0;
    const auto& frames = static_cast<const ThreadQueue*>(routerQueueCache.queue)->frames;
    if (frames.empty()) return 0;
    const Frame& delivering = *frames.back();
    // A forward is recognised by kind, request id and method all matching the innermost delivery.
    // A message that arrived with 2 hops and is sent on with the same method gets 3, while a call
    // to another method starts again at 0.
    if (delivering.kind != kind || (kind == Kind::Request && delivering.requestId != message[1])) return 0;
    const size_t methodWords = methodWordsOf(message);
    const bool forward = methodWords != 0 && methodWords == methodWordsOf(delivering.words) &&
                         std::equal(message + 3, message + 3 + methodWords, delivering.words + 3);
    return forward ? delivering.hops + 1 : 0;
}

void OpalRouter::refuseForward(Kind kind, const uint64_t* message) {
    if (kind == Kind::Request) {
        answerError(message[1], E_function_not_supported_by_instance, forwardedTooOftenText());
        return;
    }
    if (uint64_t held = 0; droppedForwards_.admit(held))
        logger_.warning("Dropped a notification: %s%s\n", forwardedTooOftenText().c_str(),
                        opal::r0main::heldBackText(held).c_str());
}

OpalRouter::Clock::time_point OpalRouter::sayHeldBack(Clock::time_point now, bool final) {
    // A further rate needs a row here too, or what it held back is told only along with the next
    // line of its kind.
    const std::pair<opal::r0main::OpalLineRate*, const char*> kinds[] = {
        {&strayResponses_, "Dropped responses from peers that no request was routed to"},
        {&lostResponses_, "Dropped responses with no instance to take them"},
        {&deliveryErrors_, "Exceptions while delivering messages"},
        {&droppedForwards_, "Dropped notifications forwarded too often"},
        {&unknownOrigins_, "Refused messages made for nobody known"},
    };
    // The result is the earliest time at which one of the rates is due, which tells the caller
    // when to come again.
    auto due = Clock::time_point::max();
    for (const auto& [rate, kind] : kinds) {
        if (uint64_t held = 0; rate->takeHeld(held, now, final))
            logger_.warning("%s\n", opal::r0main::heldBackLine(kind, held).c_str());
        due = std::min(due, rate->due());
    }
    return due;
}

// The error travels as an ordinary response, so route also marks the running request as answered.
// Must be called without mutex_, which is why callers unlock first.
void OpalRouter::answerError(uint64_t requestId, OpalErrorCode code, const std::string& message) {
    opal::r0main::OpalWordJsonWriter response;
    appendErrorResponse(response, requestId, code, message);
    route(response.data());
}

}  // namespace rvx
