#pragma once
// The event add-on: the registry of an instance's event sources, the table
// of the event streams that debuggers open on them, and the functions
// through which debuggers list the sources and manage their streams.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "opal/core/opal_error_code.h"
#include "opal/core/opal_value.h"
#include "opal/events/opal_event_buffer.h"
#include "opal/events/opal_event_stream.h"
#include "opal/instance/opal_event_buffer_host.h"
#include "opal/instance/opal_held_request.h"
#include "opal/instance/opal_reserved_names.h"
#include "opal/instance/opal_instance.h"
#include "opal/instance/opal_keys_by_owner.h"
#include "opal/msg/opal_connection_budget.h"
#include "opal/msg/opal_kind_lines.h"
#include "opal/msg/opal_logger.h"
#include "opal/msg/opal_received_request.h"
#include "opal/records/opal_event_source_info.h"
#include "opal/services/opal_addon_frame.h"
#include "opal/services/opal_delegate.h"

namespace opal {
namespace r0main {

// Creates a stream of the source for the requested field names: E_ok with
// the new stream in the out-reference (the caller then owns it), any other
// code with none.
using StreamCreateDelegate =
    OpalDelegate<EventStream*&, const EventSourceInfo&, const std::vector<std::string>&>;

// One registry entry, kept under its source's evSrcId.
struct EventSourceEntry {
    EventSourceInfo info;
    StreamCreateDelegate streamCreateDelegate;
    // Cleared when the source is deleted; its id is never given again.
    bool inUse = true;
    // A source whose streams are forwarded to another instance's source.
    bool isProxy = false;
    uint64_t proxyTargetInstId = 0;
    uint64_t proxyTargetEvSrcId = 0;
    std::vector<uint64_t> proxyEsIds;
};

// The instance that sent a request: the top half of its id (0 for a
// notification).
uint64_t callerInstId(const OpalReceivedRequest& request);

// The registry is filled by the sources' owners while they set up their
// instance; the handlers run on the thread that delivers the instance's
// requests. No lock: the callers keep these from overlapping. The attached
// instance asks the add-on for its step answers until it is destroyed: the
// add-on outlives it (or no step answer is pending when the add-on goes).
class OpalInstanceEvent final : public OpalEventBufferHost {
public:
    // The functions attach registers, in order.
    static const OpalAddonFunction<OpalInstanceEvent> kFunctions[18];
    // No esId reaches this: a table never grows beyond it.
    static constexpr uint64_t kMaxStreamIds = 65536;
    // What a buffer counts at least in its debugger's budget: its templates
    // and the routing of its streams.
    static constexpr uint64_t kBufferFloorBytes = 4096;
    // What a proxy event source a debugger registers counts in its budget
    // besides its name: its entry and the entry's routing.
    static constexpr uint64_t kProxySourceBytes = 512;
    static constexpr uint64_t kStreamBytes = OpalConnectionBudget::kStreamBytes;
    // The largest bufferSize in bytes: a buffer's answer (at most its limit,
    // one event and its head) fits one message of the debug server.
    static constexpr uint64_t kMaxBufferSize = 16777216;

    // What a debugger makes the add-on keep (its buffers with their records,
    // its streams) counts in the budget its requests carry.
    explicit OpalInstanceEvent(OpalInstance* instance = nullptr);
    // Disables and deletes every stream (one whose synchronous callback is in
    // flight is left to its emitter to delete) and frees the event buffers
    // without sending anything: their streams in other instances go when
    // this instance leaves the registry.
    ~OpalInstanceEvent();
    OpalInstanceEvent(const OpalInstanceEvent&) = delete;
    OpalInstanceEvent& operator=(const OpalInstanceEvent&) = delete;

    // Stores the instance, names the logger after it and registers the
    // functions.
    void attach(OpalInstance* instance);

    // Appends an entry for the caller to fill; a registered name is
    // remapped to it. The reference stays valid for the add-on's life.
    EventSourceEntry& addEventSource(const std::string& name, bool hidden = false);
    // Appends a copy of a complete entry; a registered name throws
    // OpalInternalError "Duplicate event source added". Returns the evSrcId.
    uint64_t addEventSourceInfo(const EventSourceEntry& entry);
    bool hasEventSource(const std::string& name) const;
    // The entry of a registered name; an unknown one throws.
    EventSourceEntry& enhanceEventSource(const std::string& name);
    // Keeps the entry's id; an existing new name is deleted first.
    void renameEventSource(const std::string& oldName, const std::string& newName);
    // Takes the name out of use; the source's streams stay.
    void deleteEventSource(const std::string& name);
    // The delegate that later addEventSource calls give their entries.
    void setDefaultStreamCreateDelegate(void* object, StreamCreateDelegate::Function function);

    // Null for an id beyond the table or a free slot.
    EventStream* getStream(uint64_t esId) const;
    // Whether esId names a stream here that the request may touch.
    bool holdsStreamFor(const OpalReceivedRequest& request, uint64_t esId) const;
    // The first free id not below minEsId, else a new one at the table's end
    // (the ids skipped on the way become free). Throws OpalErrorException
    // E_unsupported_argument_value for minEsId beyond the id range and
    // E_error_creating_event_stream when every id is in use.
    uint64_t allocateStreamId(uint64_t minEsId);
    // Destroys the stream of a valid esId and frees its slot.
    void destroyStream(uint64_t esId);

    // The event buffers, for the instance's step answers.
    bool hasEventBuffer(uint64_t evBufId) const override;
    uint64_t eventBufferOwner(uint64_t evBufId) const override { return eventBuffers_[evBufId]->owner; }
    uint64_t eventBufferSerial(uint64_t evBufId) const override {
        return hasEventBuffer(evBufId) ? eventBuffers_[evBufId]->serial : 0;
    }
    const uint64_t* takeEventBufferResponse(uint64_t evBufId, uint64_t requestId) override;
    void clearEventBuffer(uint64_t evBufId) override;

    // The callback of the streams that event buffers create; public so that
    // in-process deliveries can be measured without the decoder.
    void ec_eventBuffer(OpalReceivedRequest& request);

    // The entries kept: the sources in use, the deleted sources of the
    // instance's owners and the removed proxies some stream still names.
    size_t entryCount() const { return entries_.size(); }
    // The entry of a kept evSrcId; any other throws std::out_of_range.
    const EventSourceEntry& entry(uint64_t evSrcId) const { return entries_.at(evSrcId); }

    OpalLogger logger{"unattached OpalInstanceEvent"};

private:
    void event_getEventSources(OpalReceivedRequest& request);
    void event_getEventSource(OpalReceivedRequest& request);
    void event_registerProxyEventSource(OpalReceivedRequest& request);
    void event_unregisterProxyEventSource(OpalReceivedRequest& request);
    void eventStream_create(OpalReceivedRequest& request);
    void eventStream_destroy(OpalReceivedRequest& request);
    void eventStream_enable(OpalReceivedRequest& request);
    void eventStream_disable(OpalReceivedRequest& request);
    void eventStream_getCounter(OpalReceivedRequest& request);
    void eventStream_setTraceRanges(OpalReceivedRequest& request);
    // The stream's share at its creation's bytes and those of its ranges;
    // false after answering E_unsupported_argument_value past a bound.
    bool countTraceRanges(OpalReceivedRequest& request, uint64_t esId, size_t rangeWords);
    void eventStream_getState(OpalReceivedRequest& request);
    void eventStream_flush(OpalReceivedRequest& request);
    void eventStream_setOptions(OpalReceivedRequest& request);
    void eventStream_action(OpalReceivedRequest& request);
    void eventBuffer_create(OpalReceivedRequest& request);
    void eventBuffer_flush(OpalReceivedRequest& request);
    void eventBuffer_destroy(OpalReceivedRequest& request);

    // Reads "esId"; the stream, or null after answering "Unknown event
    // stream id" (also for another connection's stream, whether read or
    // changed).
    EventStream* findRequestedStream(OpalReceivedRequest& request, uint64_t& esId);
    // What a debugger's stream takes of its budget: the stream here (a
    // proxy's target counts its own stream where it lives); and the bytes
    // taken at its creation.
    struct StreamShares {
        OpalConnectionBudget::Share own;
        uint64_t createdBytes = 0;
    };
    // Takes a stream on instId for the request's connection, with the bytes
    // of the request, which hold all the stream is given; false after
    // answering E_error_creating_event_stream past a bound.
    bool takeStreamShare(OpalReceivedRequest& request, uint64_t instId, OpalConnectionBudget::Share& share);
    // The part of eventStream_create after the source was found.
    void createStream(OpalReceivedRequest& request, EventSourceEntry& source, uint64_t ecInstId,
                      StreamShares shares);
    void subscribeInstanceRegistryChanged();
    // Whether instId is one of the caller's instances, asked once this
    // add-on is told of the instances that leave: what the request then
    // attaches to instId goes with it (OpalInstance::holdsWatchedInstance).
    bool holdsWatchedInstance(const OpalReceivedRequest& request, uint64_t instId);
    OpalErrorCode handleInstanceRegistryChanged(const std::map<std::string, OpalValue>& fields);
    void freeStreamSlot(uint64_t esId);

    // A stream call for the proxy's target, whose streams live there.
    EventStream* findLocalStream(OpalReceivedRequest& request, uint64_t& esId);

    // The registry entry of a shadow stream's proxy source, reached through
    // the stream's own entry. Throws OpalInternalError for a stream that is
    // no shadow and for one whose entry is no longer an in-use proxy.
    EventSourceEntry& getProxyTarget(const EventStream& stream);
    // eventStream_create for a proxy source: the target creates the stream,
    // a shadow takes its esId here once the target has answered. The
    // request is answered then; the thread does not wait for it.
    void proxyEventStreamCreate(OpalReceivedRequest& request, EventSourceEntry& source, uint64_t ecInstId,
                                StreamShares shares);
    // What a shadow is made of once its target has answered.
    struct ShadowPlan {
        uint64_t evSrcId;
        uint64_t targetInstId;
        uint64_t ecInstId;
        uint64_t minEsId;
        std::string ecFunc;
        bool syncEc;
        uint64_t awaited;  // the receiver, by awaitInstance
    };
    // Adds the shadow of the target's stream esId and answers the request
    // with it; or, when the source or the receiver went meanwhile or the id
    // does not fit, refuses it and drops the target's stream.
    void addShadow(OpalReceivedRequest& request, const ShadowPlan& plan, bool receiverStayed, uint64_t esId,
                   StreamShares shares);
    // Has the shadow's target (the one it was created in) destroy its stream,
    // then destroys the shadow and answers the request; a refusal is passed
    // on and the shadow stays. The thread does not wait for the target.
    void proxyEventStreamDestroy(OpalReceivedRequest& request, uint64_t esId);
    // Destroys the proxy's forwarded streams, their targets' streams dropped
    // without waiting, and deletes the source; a debugger's proxy gives its
    // share back.
    void removeProxySource(uint64_t evSrcId);
    // Destroys a shadow and drops its target's stream without waiting.
    void dropShadow(uint64_t esId);
    // Takes a destroyed shadow out of its source's list of forwarded
    // streams; a removed proxy's entry goes with its last shadow.
    void forgetProxyStream(uint64_t evSrcId, uint64_t esId);
    // Any other stream call on a shadow: sent to the target under the same
    // name, its answer passed on when it comes.
    void proxyEventStreamForward(OpalReceivedRequest& request, EventStream& stream);

    // What may go while a target is asked: an instance (the registrar of a
    // proxy, the receiver of its stream), which leaving the registry ends,
    // and a shadow being destroyed, which any end of the shadow ends. Each
    // await gives a number that its check then takes back: true while what
    // it names stayed.
    uint64_t awaitInstance(uint64_t instId);
    bool instanceStayed(uint64_t awaited);
    uint64_t awaitShadow(uint64_t esId);
    bool shadowStayed(uint64_t esId, uint64_t awaited);

    // Reads "evBufId"; the buffer, or null after answering "Unknown event
    // buffer id (in <function>())".
    EventBuffer* findRequestedBuffer(OpalReceivedRequest& request, uint64_t& evBufId, const char* function);
    // A buffer's creation under way: its request, the buffer, its streams'
    // records and the one being made, with its share once taken.
    struct BufferCreation {
        BufferCreation(OpalHeldRequest request, uint64_t evBufId, std::shared_ptr<EventBuffer> buffer,
                       std::vector<EventStreamInfo> infos);
        OpalHeldRequest request;
        uint64_t evBufId;
        std::shared_ptr<EventBuffer> buffer;
        std::vector<EventStreamInfo> infos;
        size_t next = 0;
        OpalConnectionBudget::Share share;
        // Answered (or refused); and set while a call leaves, with whether
        // its answer came at once.
        bool ended = false;
        bool sending = false;
        bool answeredWhileSending = false;
    };
    // Makes the buffer's streams in turn, each through its source's
    // instance (asked first for the source's id when the record names it),
    // then answers with the records. Each stream counts for the request's
    // connection on the source's instance; past the bounds, or when a call
    // fails or the buffer goes meanwhile, the creation is refused and the
    // streams made so far go.
    void addBufferStreams(const std::shared_ptr<BufferCreation>& creation);
    void askForBufferStream(const std::shared_ptr<BufferCreation>& creation);
    void takeBufferStreamAnswer(BufferCreation& creation, OpalOutgoingRequest& answered);
    void failBufferCreation(BufferCreation& creation, OpalErrorCode code, const std::string& text);
    // Answers the creation with the buffer's id and its streams' records.
    void answerBufferCreated(OpalReceivedRequest& request, uint64_t evBufId,
                             const std::vector<EventStreamInfo>& infos);
    // Adds an event's record to the buffer, sending it when it fills (or,
    // when it has no room for the record, before).
    void addBufferEvent(uint64_t evBufId, uint64_t esInfoId, uint64_t time, const uint64_t* fields,
                        size_t fieldsCount);
    // Sends the buffer's callback with its records and empties it, whatever
    // the send gave.
    void sendEventBuffer(uint64_t evBufId, EventBufferReason reason);
    // Frees the slot and the routing, then has each stream's instance
    // destroy the stream, without waiting for its answer.
    void destroyEventBuffer(uint64_t evBufId);

    // The entry of an evSrcId in use or deleted; null for one never given
    // and for a removed proxy's.
    EventSourceEntry* findEntry(uint64_t evSrcId);
    // Unmaps the entry's name (when it still names it) and clears its flags.
    void takeOutOfUse(uint64_t evSrcId, EventSourceEntry& entry);

    OpalInstance* instance_ = nullptr;
    // Map nodes never move while the registry changes: the owners and the
    // streams hold their entries. A removed proxy's entry goes once no
    // shadow stream names it; the ids only grow.
    std::map<uint64_t, EventSourceEntry> entries_;
    uint64_t nextEvSrcId_ = 0;
    std::map<std::string, uint64_t> names_;
    std::vector<EventStream*> streams_;
    std::vector<uint64_t> freeStreamIds_;
    // The streams by the instance they deliver to, which takes them along
    // when it leaves the registry; the same for the buffers and the proxy
    // sources debuggers registered.
    OpalKeysByOwner<uint64_t> streamsByReceiver_;
    OpalKeysByOwner<uint64_t> buffersByCallbackInstance_;
    OpalKeysByOwner<uint64_t> proxySourcesByRegistrar_;
    // The shares of the streams debuggers made, by esId; given back with
    // their slots.
    std::unordered_map<uint64_t, StreamShares> streamShares_;
    // The proxy sources debuggers registered, by evSrcId: the instance and
    // connection that registered each, and its share. The others belong to
    // the process.
    struct ProxyShare {
        uint64_t registrar;
        uint64_t owner;
        OpalConnectionBudget::Share share;
    };
    std::unordered_map<uint64_t, ProxyShare> proxyShares_;
    // Proxy names whose target is being asked about them.
    OpalReservedNames proxyNamesWaiting_;
    // What awaitInstance and awaitShadow hand out: the numbers by instance,
    // and the number of each shadow being destroyed.
    OpalKeysByOwner<uint64_t> awaitedInstances_;
    std::unordered_map<uint64_t, uint64_t> closingShadows_;
    uint64_t nextAwaited_ = 0;
    StreamCreateDelegate defaultStreamCreateDelegate_;
    bool registryCallbackAdded_ = false;

    // Shared: a buffer being sent outlives its destruction during the send.
    std::vector<std::shared_ptr<EventBuffer>> eventBuffers_;
    std::vector<uint64_t> freeEventBufferIds_;
    uint64_t lastBufferSerial_ = 0;
    // Where a buffer's stream delivers, and who may emit its records: the
    // instance whose holder sends them (the source's, or a proxy source's
    // target) and the connection that registered that proxy (0: none).
    struct BufferRoute {
        uint64_t evBufId;
        uint64_t esInfoId;
        uint64_t emitterInstId;
        uint64_t proxyOwner;
    };
    // The route of a stream of the source evSrcId at instId, filed now.
    BufferRoute routeFor(uint64_t evBufId, uint64_t esInfoId, uint64_t instId, uint64_t evSrcId) const;
    // (source instance id, esId) to its route. No id sizes anything.
    std::map<std::pair<uint64_t, uint64_t>, BufferRoute> bufferStreams_;
    // The entry the last event found, where a stream's next event looks
    // first; null once an entry is erased.
    const std::pair<const std::pair<uint64_t, uint64_t>, BufferRoute>* lastBufferStream_ = nullptr;
};

// Sets the aspect (":pc" or a "uint", "int" or "bool" field of the stream's
// source) and the (start, end, mask) triples; an empty list ungates the
// stream. E_not_supported_for_event_source for another aspect or a list not
// made of triples, and nothing changes.
OpalErrorCode setTraceRanges(EventStream& stream, const std::string& aspect,
                             const std::vector<uint64_t>& ranges);

}  // namespace r0main
}  // namespace opal
