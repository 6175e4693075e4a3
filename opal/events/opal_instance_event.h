#pragma once
// The event add-on: the registry of an instance's event sources, the table
// of the event streams that debuggers open on them, and the functions
// through which debuggers list the sources and manage their streams.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "opal/core/opal_error_code.h"
#include "opal/core/opal_value.h"
#include "opal/events/opal_event_stream.h"
#include "opal/instance/opal_instance.h"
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

// One registry entry; its position is its source's evSrcId.
struct EventSourceEntry {
    EventSourceInfo info;
    StreamCreateDelegate streamCreateDelegate;
    // Cleared when the source is deleted; the entry and its id stay.
    bool inUse = true;
    // A source whose streams are forwarded to another instance's source.
    bool isProxy = false;
    uint64_t proxyTargetInstId = 0;
    uint64_t proxyTargetEvSrcId = 0;
    std::vector<uint64_t> proxyEsIds;
};

// The registry is filled by the sources' owners while they set up their
// instance; the handlers run on the thread that delivers the instance's
// requests. No lock: the callers keep these from overlapping.
class OpalInstanceEvent {
public:
    // The functions attach registers, in order.
    static const OpalAddonFunction<OpalInstanceEvent> kFunctions[12];
    // No esId reaches this: a table never grows beyond it.
    static constexpr uint64_t kMaxStreamIds = 65536;

    explicit OpalInstanceEvent(OpalInstance* instance = nullptr);
    // Disables and deletes every stream (one whose synchronous callback is in
    // flight is left to its emitter to delete).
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
    // The first free id not below minEsId, else a new one at the table's end
    // (the ids skipped on the way become free). Throws OpalErrorException
    // E_unsupported_argument_value for minEsId beyond the id range and
    // E_error_creating_event_stream when every id is in use.
    uint64_t allocateStreamId(uint64_t minEsId);
    // Destroys the stream of a valid esId and frees its slot.
    void destroyStream(uint64_t esId);

    size_t entryCount() const { return entries_.size(); }
    const EventSourceEntry& entry(uint64_t evSrcId) const { return entries_.at(evSrcId); }

    OpalLogger logger{"unattached OpalInstanceEvent"};

private:
    void event_getEventSources(OpalReceivedRequest& request);
    void event_getEventSource(OpalReceivedRequest& request);
    void eventStream_create(OpalReceivedRequest& request);
    void eventStream_destroy(OpalReceivedRequest& request);
    void eventStream_enable(OpalReceivedRequest& request);
    void eventStream_disable(OpalReceivedRequest& request);
    void eventStream_getCounter(OpalReceivedRequest& request);
    void eventStream_setTraceRanges(OpalReceivedRequest& request);
    void eventStream_getState(OpalReceivedRequest& request);
    void eventStream_flush(OpalReceivedRequest& request);
    void eventStream_setOptions(OpalReceivedRequest& request);
    void eventStream_action(OpalReceivedRequest& request);

    // Reads "esId"; the stream, or null after answering "Unknown event
    // stream id".
    EventStream* findRequestedStream(OpalReceivedRequest& request, uint64_t& esId);
    // The part of eventStream_create after the source was found.
    void createStream(OpalReceivedRequest& request, EventSourceEntry& source, uint64_t ecInstId);
    void subscribeInstanceRegistryChanged();
    OpalErrorCode handleInstanceRegistryChanged(const std::map<std::string, OpalValue>& fields);
    void freeStreamSlot(uint64_t esId);

    OpalInstance* instance_ = nullptr;
    // A deque: entries never move while the registry grows.
    std::deque<EventSourceEntry> entries_;
    std::map<std::string, uint64_t> names_;
    std::vector<EventStream*> streams_;
    std::vector<uint64_t> freeStreamIds_;
    StreamCreateDelegate defaultStreamCreateDelegate_;
    bool registryCallbackAdded_ = false;
};

// Sets the aspect (":pc" or a "uint", "int" or "bool" field of the stream's
// source) and the (start, end, mask) triples; an empty list ungates the
// stream. E_not_supported_for_event_source for another aspect or a list not
// made of triples, and nothing changes.
OpalErrorCode setTraceRanges(EventStream& stream, const std::string& aspect,
                             const std::vector<uint64_t>& ranges);

}  // namespace r0main
}  // namespace opal
