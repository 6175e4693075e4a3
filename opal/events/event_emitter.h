#pragma once
// The model-side owner of one event source whose streams tell it which
// fields the debuggers want: every stream of the source is created by the
// emitter, and enabling or disabling it counts its requested field names up
// or down in the emitter's field use list.

#include <cstdint>
#include <string>
#include <vector>

#include "opal/core/opal_error_code.h"
#include "opal/events/opal_event_stream.h"
#include "opal/events/opal_event_stream_set.h"
#include "opal/instance/opal_instance.h"
#include "opal/records/opal_event_source_info.h"

namespace opal {
namespace r0main {

class OpalInstanceEvent;

// How many enabled streams want one field of the source.
struct EventFieldUse {
    std::string name;
    uint32_t useCount = 0;
};

// Owned by the component that created it; the source and the streams refer
// to it, so it outlives them. Nothing is locked: stream creation, enabling,
// disabling and the component's reading of the counts never overlap.
class EventEmitterBase {
public:
    // The source's stream-creation delegate, with the emitter as object:
    // fills the use list from the first description that has fields, then
    // creates a stream over the emitter's set. Always E_ok; the requested
    // names are checked when the stream is enabled.
    static OpalErrorCode createEventStream(void* emitter, EventStream*& stream, const EventSourceInfo& source,
                                           const std::vector<std::string>& fields);

    // The use count of a field; 0 for a name the source does not have.
    uint32_t useCount(const std::string& name) const;

    // Set by the builder's binding.
    OpalInstance* instance = nullptr;
    EventStreamSet streamSet;
    // One entry per field of the source, in the source's order.
    std::vector<EventFieldUse> fieldUseList;
    // Set by the builder's binding.
    OpalInstanceEvent* instanceEvent = nullptr;
};

class EventEmitterEventStream : public OpalEventStream {
public:
    EventEmitterEventStream(EventStreamSet* set, std::vector<std::string> requested,
                            std::vector<EventFieldUse>* useList)
        : OpalEventStream(set), requestedFields(std::move(requested)), fieldUseList(useList) {}

    // Counts the requested names (an empty request counts every field once),
    // then enters the set. A name the source lacks takes back what this call
    // counted and answers E_unknown_event_field; the stream stays disabled.
    OpalErrorCode enable() override;
    // Uncounts the requested names, then leaves the set.
    OpalErrorCode disable() override;
    // Changes no count and leaves the set alone: the event add-on disables a
    // stream before it destroys it.
    ~EventEmitterEventStream() override = default;

    std::vector<std::string> requestedFields;
    std::vector<EventFieldUse>* fieldUseList;

private:
    // The entry of a name, or null.
    EventFieldUse* find(const std::string& name) const;
    // Adds delta to the counts of the first n requested names (every field
    // for an empty request); n must name only names that were found.
    void count(int delta, size_t n);
};

}  // namespace r0main
}  // namespace opal
