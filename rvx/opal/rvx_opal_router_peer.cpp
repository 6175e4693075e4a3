// The router's side of peers: the checks on what another process sends, the
// requests owed to a peer (and those given up on as overdue), and its removal
// when the connection closes.
#include <algorithm>
#include <iterator>
#include <unordered_set>
#include <utility>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_key.h"
#include "opal/core/opal_text_utils.h"
#include "opal/core/opal_wordjson.h"
#include "opal/core/opal_wordjson_writer.h"
#include "opal/instance/opal_error_response.h"
#include "opal/msg/opal_outgoing_request.h"
#include "rvx/opal/rvx_opal_registry.h"
#include "rvx/opal/rvx_opal_router.h"

namespace rvx {

using opal::r0main::E_function_not_supported_by_instance;
using opal::r0main::E_not_connected;
using opal::r0main::E_timeout;
using opal::r0main::E_unknown_callback_instance_id;
using opal::r0main::E_unknown_event_stream_id;
using opal::r0main::E_unsupported_argument_value;
using opal::r0main::OpalErrorCode;
using opal::r0main::OpalErrorException;
using opal::r0main::OpalPreEncodedKey;
using opal::r0main::OpalReceivedRequest;

namespace {

namespace wordjson = opal::r0main::wordjson;

constexpr const char* kRegisterMethod = "instanceRegistry_registerInstance";
constexpr const char* kStreamCreateMethod = "eventStream_create";
// Matched as a prefix in receivePeerCall, so each method whose name begins with this text is
// refused to peers, whatever follows it.
constexpr const char* kCppInterfacePrefix = "instance_getCppInterface";

constexpr OpalPreEncodedKey kPeerInstNameKey("instName");
constexpr OpalPreEncodedKey kPeerChannelIdKey("channelId");
constexpr OpalPreEncodedKey kPeerUniquifyKey("uniquify");
constexpr OpalPreEncodedKey kPeerEcInstIdKey("ecInstId");

constexpr const char* kNoInstIdText =
    "Calling instance has no instId yet. instanceRegistry_registerInstance() must be called before calling "
    "Opal functions.";
constexpr const char* kNotSupportedText = "instance does not support this function";
constexpr const char* kForeignReceiverText = "ecInstId must be an instance registered on this connection.";
constexpr const char* kTooManyInstancesText = "A connection holds at most 256 instances.";
constexpr const char* kDisconnectedText = "The target instance disconnected before answering.";

// The argument as a NumberU64, when present and of that type.
bool peerArgU64(OpalReceivedRequest& request, const OpalPreEncodedKey& key, uint64_t& out) {
    // A missing and a mistyped argument both end as false, so receivePeerCall checks the stream's
    // receiver only when it has a readable number and otherwise lets the call go on.
    try {
        return request.getArgU64(key, out);
    } catch (const OpalErrorException&) {
        return false;  // the target refuses it as it would from anyone
    }
}

}  // namespace

// The returned id is the handle for receiveFromPeer and detachPeer. It is taken from a counter
// under mutex_, so two peers attaching at once get different ids.
uint64_t OpalRouter::attachPeer(std::shared_ptr<OpalPeer> peer) {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t channelId = nextChannelId_++;
    // A non-null peer is what marks a channel as another process: isProgramInstance, payerOf and
    // recordOwed all decide by it.
    channels_.emplace(channelId,
                      std::make_unique<Channel>(Channel{channelId, nullptr, nullptr, std::move(peer)}));
    return channelId;
}

// The caller must hold mutex_, since instIds changes under it.
bool OpalRouter::holds(const Channel& channel, uint64_t instId) {
    return std::find(channel.instIds.begin(), channel.instIds.end(), instId) != channel.instIds.end();
}

// Top byte 0xE2 is a response; anything else is handled as a call. The lock is handed over locked,
// and the handlers release it before they route or send. The channel reference is good only until
// then.
void OpalRouter::receiveFromPeer(uint64_t channelId, const uint64_t* message) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto found = channels_.find(channelId);
    // Messages can still arrive while or after a channel goes away; these are dropped without an
    // answer.
    if (found == channels_.end() || found->second->removed || !found->second->peer) return;
    Channel& channel = *found->second;
    if (wordjson::topByte(message[0]) == 0xE2)
        receivePeerResponse(channel, message, lock);
    else
        receivePeerCall(channel, message, lock);
}

// Looks the response up among the requests owed by this very channel, so a peer can settle only
// what was routed to it, not a request sent to someone else.
void OpalRouter::receivePeerResponse(Channel& channel, const uint64_t* message,
                                     std::unique_lock<std::mutex>& lock) {
    const uint64_t requestId = message[1];
    auto owed = channel.owed.find(requestId);
    // The upper 32 bits of a request id are the calling instance, and word 2 must name the same
    // one. For id 0x0000000500000007 the response has to be addressed to 5.
    const bool known = owed != channel.owed.end() && message[2] == requestId >> 32;
    // The test of known comes first because forgetOwed needs a valid iterator, and it invalidates
    // that iterator. It returns false for an entry answerOverdue has given up on, which leaves
    // known true and taken false.
    const bool taken = known && forgetOwed(channel, owed);
    // Copied while locked: once the lock is released, removePeer may destroy the channel.
    const uint64_t channelId = channel.id;
    lock.unlock();
    if (taken) {
        route(message, {}, channelId);
        return;
    }
    if (known) return;  // too late: its caller was answered E_timeout
    uint64_t held = 0;
    // Each channel's first in the interval: one peer's flood mutes no other's.
    if (!strayResponses_.admitFrom(opal::r0main::OpalLineWriter::connection(channelId), held)) return;
    logger_.warning(
        "Dropped a response with request id 0x%016llx from peer channel %llu: no such request was "
        "routed to it.%s\n",
        static_cast<unsigned long long>(requestId), static_cast<unsigned long long>(channelId),
        opal::r0main::heldBackText(held).c_str());
}

// Counts open requests per asking instance and lists the instance in its channel once, when the
// count goes from 0 to 1. Two requests from instance 5 give a count of 2 and one list entry;
// countAnswer undoes both. The caller holds mutex_.
inline void OpalRouter::countAsking(Channel& channel, uint64_t requestId) {
    Asking& asking = asking_[requestId >> 32];
    asking.channelId = channel.id;
    if (++asking.requests == 1) channel.asking.push_back(requestId >> 32);
}

// Entered with the lock held. The checks that read the channel run under it, and each way out
// releases it before anything is sent or routed.
void OpalRouter::receivePeerCall(Channel& channel, const uint64_t* message,
                                 std::unique_lock<std::mutex>& lock) {
    // An own reference keeps the peer alive for refusals sent after unlocking, when the channel
    // may already be erased.
    const std::shared_ptr<OpalPeer> peer = channel.peer;
    const bool isRequest = wordjson::topByte(message[0]) == 0xE0;
    const uint64_t requestId = message[1];
    const uint64_t target = message[2];
    // Refusals of notifications are dropped: nobody waits for them.
    auto refuse = [&](OpalErrorCode code, const std::string& text) {
        // The handler below can be reached with the lock held, from parsing or registration, or
        // already released, from routing, so ownership is tested first. Nothing is sent to the
        // peer under mutex_.
        if (lock.owns_lock()) lock.unlock();
        if (isRequest) refusePeer(*peer, requestId, code, text);
    };
    try {
        OpalReceivedRequest request(message);
        const std::string& method = request.getMethodName();
        // The method name alone is not enough: the same name addressed to another instance is
        // routed like an ordinary call.
        const bool registration = target == 0 && method == kRegisterMethod;
        if (isRequest && !holds(channel, requestId >> 32) && !(registration && requestId >> 32 == 0))
            return refuse(E_not_connected, kNoInstIdText);
        if (opal::r0main::startsWith(method, kCppInterfacePrefix))
            return refuse(E_function_not_supported_by_instance, kNotSupportedText);
        // Leaves before the counting below, because routePeerRegistration decides for itself
        // whether the request is counted.
        if (registration) return routePeerRegistration(channel, request, lock);
        // What a peer may do to instances is checked where they serve it,
        // by the origin its messages carry: the same for what the program
        // does for it (a proxy function's call passed on). A stream's
        // receiver is checked here too: on an instance of another process,
        // the target, nothing else could.
        uint64_t named = 0;
        if (method == kStreamCreateMethod && peerArgU64(request, kPeerEcInstIdKey, named) &&
            !holds(channel, named))
            return refuse(E_unknown_callback_instance_id, kForeignReceiverText);
        // Counted before routing, so that even an immediate answer finds its entry. The refusals
        // above come earlier and therefore have no count to take back.
        if (isRequest) countAsking(channel, requestId);
        lock.unlock();
        route(message, Origin{peer, {}, channel.id, 0, false});
    } catch (const OpalErrorException& failure) {
        // An unreadable message, or a registration argument of a wrong type.
        refuse(failure.getErrorCode(), failure.getMessage());
    }
}

// Looks the channel up afresh on each call, so an origin that outlives its connection gets false
// instead of a dangling channel.
bool OpalRouter::PeerOrigin::holdsInstance(uint64_t instId) const {
    std::lock_guard<std::mutex> lock(router_.mutex_);
    auto found = router_.channels_.find(channelId_);
    return found != router_.channels_.end() && holds(*found->second, instId);
}

// False for an instance without a route as well as for one living in a peer.
bool OpalRouter::PeerOrigin::isProgramInstance(uint64_t instId) const {
    std::lock_guard<std::mutex> lock(router_.mutex_);
    const Channel* channel = router_.routeOf(instId);
    return channel && !channel->peer;
}

// Stays true after detachPeer until removePeer has erased the channel, so notifications delivered
// in between still see a connection.
bool OpalRouter::PeerOrigin::connected() const {
    std::lock_guard<std::mutex> lock(router_.mutex_);
    return router_.channels_.count(channelId_) != 0;
}

bool OpalRouter::peerRegistered(uint64_t channelId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = channels_.find(channelId);
    return found != channels_.end() && !found->second->instIds.empty();
}

// Entered with the lock held and returns with it released. The peer's message is not forwarded; a
// new one is built from the arguments accepted here.
void OpalRouter::routePeerRegistration(Channel& channel, OpalReceivedRequest& request,
                                       std::unique_lock<std::mutex>& lock) {
    const std::shared_ptr<OpalPeer> peer = channel.peer;
    const uint64_t* message = request.getMessage();
    const bool isRequest = !request.isNotification();
    if (channel.instIds.size() >= kMaxPeerInstances) {
        lock.unlock();
        if (isRequest) refusePeer(*peer, message[1], E_unsupported_argument_value, kTooManyInstancesText);
        return;
    }
    // Needed after the unlock below, where the channel must no longer be touched.
    const uint64_t channelId = channel.id;
    // Rebuilt with this channel, so that a peer cannot bind another's.
    opal::r0main::OpalOutgoingRequest bound;
    bound.beginRequest(kRegisterMethod, 0);
    std::string name;
    bool uniquify = false;
    // Just instName and uniquify are carried over, and only when present; a channelId sent by the
    // peer is ignored. A mistyped argument throws to the handler in receivePeerCall, which
    // releases the lock.
    if (request.getArgString(kPeerInstNameKey, name)) bound.getParams().addString(kPeerInstNameKey, name);
    bound.getParams().addU64(kPeerChannelIdKey, channelId);
    if (request.getArgBool(kPeerUniquifyKey, uniquify)) bound.getParams().addBool(kPeerUniquifyKey, uniquify);
    bound.finishMessage();
    uint64_t* words = bound.messageBuffer.data();
    // Takes the top byte from the peer's message and keeps the lower 56 bits of the rebuilt one,
    // so a notification stays a notification although it was begun as a request.
    words[0] = (words[0] & ~(uint64_t{0xFF} << 56)) | (message[0] & (uint64_t{0xFF} << 56));
    // The peer's own request id is restored, so the answer carries the id it is waiting for.
    words[1] = message[1];
    // Asked under one of its instances, it is answered as any of its
    // requests; its first registration names no instance yet.
    if (isRequest && message[1] >> 32 != 0) countAsking(channel, message[1]);
    lock.unlock();
    // Told before routing, so the peer object knows the id before an answer to it can come back.
    if (isRequest) peer->registering(message[1]);
    route(words, Origin{peer, {}, channelId, 0, false});
}

// Works in two steps: queued requests are dropped and holds lifted at once, while the channel
// itself goes later, on the global thread. Until then its routes and instances remain.
void OpalRouter::detachPeer(uint64_t channelId) {
    std::vector<std::function<void()>> wakes;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Requests only: no one is left to read their answers, but notifications already sent
        // still count.
        dropSentBy(channelId, true);
        // Its removal answers what it owes: it waits for no request of it,
        // held now or by a hold taken later.
        const auto channel = channels_.find(channelId);
        if (channel != channels_.end()) channel->second->closing = true;
        if (heldTurnCount_) liftHolds(channelId, wakes);
    }
    // Collected under the lock but run after it, so a woken thread or callback does not meet a
    // mutex_ still held here.
    for (const std::function<void()>& wake : wakes) wake();
    // Behind its notifications still waiting, which are delivered first.
    runOnGlobalThread([this, channelId] { removePeer(channelId); }, channelId);
}

// A repeated call does nothing, as the first one erased the channel. State changes happen under
// the lock; the registry and the waiting callers follow after it.
void OpalRouter::removePeer(uint64_t channelId) {
    std::vector<uint64_t> instIds;
    std::vector<uint64_t> abandoned;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = channels_.find(channelId);
        if (found == channels_.end() || !found->second->peer) return;
        Channel& channel = *found->second;
        // Copied because the loop over the registry runs after the channel is destroyed.
        instIds = channel.instIds;
        for (uint64_t instId : instIds) routes_.erase(instId);
        // Must come before the erase: it reads the channel's tables, and forgetOwed looks up
        // payers in channels_, which may be this channel itself.
        settleRequestsOf(channel, abandoned);
        channels_.erase(found);
        const auto queued = queuedFrom_.find(channelId);
        // A count above zero means messages of this peer are still queued, so the entry has to
        // stay for them.
        if (queued != queuedFrom_.end() && queued->second == 0) queuedFrom_.erase(queued);
    }
    // The registry forgets one instance of the channel per call.
    if (registry_)
        for (size_t removed = 0; removed < instIds.size(); ++removed) registry_->removeByChannel(channelId);
    // Last, so that a caller reacting to the error finds the routes and the channel already gone.
    answerDisconnected(abandoned);
}

// Clears the channel's part in the shared tables, with mutex_ held by the caller: what it owes,
// what it asked of others, what it has queued. Only ids whose callers still wait for an answer go
// into abandoned.
void OpalRouter::settleRequestsOf(Channel& channel, std::vector<uint64_t>& abandoned) {
    // Answers to its own requests would find no one.
    const std::unordered_set<uint64_t> gone(channel.instIds.begin(), channel.instIds.end());
    const auto itsOwn = [&gone](uint64_t requestId) { return gone.count(requestId >> 32) != 0; };
    // Restarts from begin() because forgetOwed erases the entry. That call stands first in the
    // condition so each entry is removed, even one not reported: the peer's own request, or one
    // already answered E_timeout.
    while (!channel.owed.empty()) {
        const uint64_t requestId = channel.owed.begin()->first;
        if (forgetOwed(channel, channel.owed.begin()) && !itsOwn(requestId)) abandoned.push_back(requestId);
    }
    // What it asked of other peers: those it is charged for.
    const std::vector<OwedKey> charged(channel.charged.begin(), channel.charged.end());
    // Walks a copy, since forgetOwed erases from channel.charged during the loop.
    for (const auto& [owingId, requestId] : charged) {
        // The channel may also be charged for requests the program made while serving it (see
        // payerOf). Those still have a caller and stay owed; forgetOwed later copes with the
        // missing payer.
        if (!itsOwn(requestId)) continue;
        Channel& owing = *channels_.at(owingId);
        forgetOwed(owing, owing.owed.find(requestId));
    }
    dropSentBy(channel.id, true);
    for (uint64_t instId : channel.asking) asking_.erase(instId);
}

// Unlike detachPeer, this drops notifications too. The result tells whether anything was removed.
bool OpalRouter::dropQueuedFrom(uint64_t channelId) {
    std::lock_guard<std::mutex> lock(mutex_);
    return dropSentBy(channelId, false);
}

// The caller holds mutex_. The per-channel count spares a walk over all queues when nothing is
// waiting.
bool OpalRouter::dropSentBy(uint64_t channelId, bool requestsOnly) {
    const auto queued = queuedFrom_.find(channelId);
    if (queued == queuedFrom_.end() || queued->second == 0) return false;
    // A peer's responses are routed at once, never held: what it sent and
    // waits is its requests and notifications. What the program made for it
    // is refused at its delivery (madeForClosed).
    const auto sentByIt = [channelId, requestsOnly](const Envelope& envelope) {
        return envelope.origin.peer && envelope.origin.peerChannel == channelId &&
               (!requestsOnly || envelope.kind == Kind::Request);
    };
    const auto drop = [this](Envelope& envelope) { consume(envelope); };
    bool dropped = false;
    for (auto& [thread, queue] : queues_) {
        // Uses |= rather than a short-circuit, so removal goes on in the remaining queues and held
        // turns after a first hit.
        dropped |= queue->messages.removeFrom(channelId, sentByIt, drop);
        if (HeldTurn* held = heldTurnOf(*queue, channelId)) dropped |= removeWaiting(*held, sentByIt, drop);
    }
    return dropped;
}

// Runs the work at once if already on the global thread, ignoring behind; otherwise queues it
// after what channel behind has waiting. Without a global channel the work is discarded.
void OpalRouter::runOnGlobalThread(std::function<void()> work, uint64_t behind) {
    ThreadQueue* mine = currentQueue();
    std::unique_lock<std::mutex> lock(mutex_);
    Channel* global = routeOf(0);
    if (!global) return;
    if (global->queue == mine) {
        // The work may lock mutex_ itself, as removePeer does, and std::mutex is not recursive:
        // keeping it here would deadlock.
        lock.unlock();
        // A task is the program's own (what a closed connection leaves).
        const opal::r0main::OpalProgramWork program(nullptr);
        work();
        return;
    }
    Origin task{nullptr,
                [work = std::move(work)] {
                    work();
                    return false;
                },
                0, 0, false};
    enqueue(Envelope{global, Kind::Task, {}, std::move(task)}, behind, lock);
}

// Chooses the channel charged for a request: the asking peer, else the peer being served on this
// thread, else the target. If the program calls peer 4 while serving peer 3, channel 3 pays;
// calling on its own account, channel 4 does. The caller holds mutex_.
OpalRouter::Channel& OpalRouter::payerOf(Channel& target, uint64_t requestId) const {
    Channel* asker = routeOf(requestId >> 32);
    if (asker && asker->peer) return *asker;
    // The program asks for the peer whose request it serves.
    if (const opal::r0main::OpalRequestOrigin* serving = opal::r0main::OpalServing::current()) {
        const auto found = channels_.find(serving->connectionId());
        if (found != channels_.end() && found->second->peer) return *found->second;
    }
    return target;
}

// Returns true when the new entry is the only awaited one, which tells the caller that there was
// nothing to time out before. Requests from peers or unknown callers get no deadline and return
// false.
bool OpalRouter::recordOwed(Channel& channel, const uint64_t* request) {
    const uint64_t requestId = request[1];
    const auto earlier = channel.owed.find(requestId);
    // For a reused id, emplace would keep the old entry with its old payer and time, so that entry
    // is cleared from all tables first.
    if (earlier != channel.owed.end()) forgetOwed(channel, earlier);
    const Channel* caller = routeOf(requestId >> 32);
    Channel& payer = payerOf(channel, requestId);
    payer.charged.insert(OwedKey{channel.id, requestId});
    if (!caller || caller->peer) {
        channel.owed.emplace(requestId, Owed{request[2], payer.id, Clock::time_point::max()});
        return false;
    }
    // One reading serves both tables, because forgetOwed rebuilds the awaited_ key from the time
    // stored in Owed.
    const Clock::time_point now = Clock::now();
    channel.owed.emplace(requestId, Owed{request[2], payer.id, now});
    awaited_.insert(Awaited{now, channel.id, requestId});
    ++channel.awaited;
    return awaited_.size() == 1;
}

// The one place that takes a request out of owed, awaited_ and the payer's charged together,
// keeping them in step. Returns false if the caller was already answered E_timeout. The iterator
// is invalid afterwards.
bool OpalRouter::forgetOwed(Channel& channel, std::unordered_map<uint64_t, Owed>::iterator owed) {
    const bool unanswered = !owed->second.givenUp;
    if (owed->second.awaited()) {
        awaited_.erase(Awaited{owed->second.awaitedSince, channel.id, owed->first});
        --channel.awaited;
    }
    // The payer may have disconnected earlier, and its charges went with its channel.
    const auto payer = channels_.find(owed->second.payer);
    if (payer != channels_.end()) payer->second->charged.erase(OwedKey{channel.id, owed->first});
    channel.owed.erase(owed);
    return unanswered;
}

// Gives up on requests sent at or before sentBefore and returns the time of the oldest one left,
// or max() if none. With requests from 10, 20 and 30 and a limit of 20, the first two are answered
// and 30 is returned.
OpalRouter::Clock::time_point OpalRouter::answerOverdue(Clock::time_point sentBefore,
                                                        const std::string& within) {
    std::vector<std::pair<uint64_t, uint64_t>> overdue;  // request id, target
    auto oldest = Clock::time_point::max();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto first = awaited_.begin(); first != awaited_.end() && first->since <= sentBefore;
             first = awaited_.erase(first)) {
            Channel& owing = *channels_.at(first->channelId);
            Owed& owed = owing.owed.at(first->requestId);
            // The entry stays in owed, only marked, so that a late response is recognised and
            // dropped quietly instead of being logged as a stray. The peer's payer also stays
            // charged until then.
            owed.givenUp = true;
            --owing.awaited;
            overdue.emplace_back(first->requestId, owed.target);
        }
        if (!awaited_.empty()) oldest = awaited_.begin()->since;
    }
    for (const auto& [requestId, target] : overdue) {
        // Without a registry or a known name the text falls back to the number, as in "instance
        // 7".
        const std::string name = registry_ ? registry_->nameOf(target) : std::string();
        answerError(requestId, E_timeout,
                    "no answer from " + (name.empty() ? "instance " + std::to_string(target) : name) +
                        " within " + within);
    }
    return oldest;
}

void OpalRouter::setAwaitedHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    awaitedHook_ = std::move(hook);
}

void OpalRouter::answerDisconnected(const std::vector<uint64_t>& requestIds) {
    for (uint64_t requestId : requestIds) answerError(requestId, E_not_connected, kDisconnectedText);
}

// Takes back one count of countAsking and picks where the answer goes: the given route, or, if
// that is gone, the channel that asked, unless it is removed. Instances with no open count just
// keep their route. The caller holds mutex_.
OpalRouter::Channel* OpalRouter::countAnswer(uint64_t instId, Channel* route) {
    const auto asking = asking_.find(instId);
    if (asking == asking_.end()) return route;
    // Read before the entry may be erased below.
    const uint64_t channelId = asking->second.channelId;
    const auto asker = channels_.find(channelId);
    if (--asking->second.requests == 0) {
        asking_.erase(asking);
        if (asker != channels_.end()) {
            // Removes by overwriting with the last id, so order is not kept: taking 5 from {5, 6,
            // 7} leaves {7, 6}. The id is present because countAsking listed it when the count
            // became 1.
            std::vector<uint64_t>& ids = asker->second->asking;
            *std::find(ids.begin(), ids.end(), instId) = ids.back();
            ids.pop_back();
        }
    }
    if (route) return route;
    return asker == channels_.end() || asker->second->removed ? nullptr : asker->second.get();
}

// For answers that must also settle the asking instance through answerTaker, under the lock,
// before the error is sent. Refusals made before a request is counted use refusePeer directly.
void OpalRouter::answerPeer(OpalPeer& peer, uint64_t requestId, OpalErrorCode code,
                            const std::string& message) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        answerTaker(requestId >> 32);
    }
    refusePeer(peer, requestId, code, message);
}

// Touches no router state and takes no lock; it only builds the error response and hands it to the
// peer.
void OpalRouter::refusePeer(OpalPeer& peer, uint64_t requestId, OpalErrorCode code,
                            const std::string& message) {
    opal::r0main::OpalWordJsonWriter response;
    appendErrorResponse(response, requestId, code, message);
    peer.send(response.data());
}

}  // namespace rvx
