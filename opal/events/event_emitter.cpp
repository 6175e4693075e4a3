/*
 * Tracks how many enabled streams want each field of an event source. The emitter creates the
 * streams and gives each a pointer to its one use list; a stream counts its names up in enable and
 * down in disable. The counts change only when the enabled state does, so they stay balanced when
 * either call is repeated or fails.
 */
#include "opal/events/event_emitter.h"

#include <algorithm>

namespace opal {
namespace r0main {

OpalErrorCode EventEmitterBase::createEventStream(void* emitter, EventStream*& stream,
                                                  const EventSourceInfo& source,
                                                  const std::vector<std::string>& fields) {
    auto* self = static_cast<EventEmitterBase*>(emitter);
    // Filled once: the streams refer to this list, and refilling it later would lose their counts.
    if (self->fieldUseList.empty()) {
        for (const EventFieldInfo& field : source.fields) self->fieldUseList.push_back({field.name, 0});
    }
    stream = new EventEmitterEventStream(&self->streamSet, fields, &self->fieldUseList);
    return E_ok;
}

uint32_t EventEmitterBase::useCount(const std::string& name) const {
    for (const EventFieldUse& use : fieldUseList) {
        if (use.name == name) return use.useCount;
    }
    return 0;
}

EventFieldUse* EventEmitterEventStream::find(const std::string& name) const {
    const auto found = std::find_if(fieldUseList->begin(), fieldUseList->end(),
                                    [&](const EventFieldUse& use) { return use.name == name; });
    return found == fieldUseList->end() ? nullptr : &*found;
}

// The counts are unsigned; adding -1 wraps around and so subtracts one. A name requested twice is
// counted twice, and uncounted twice.
void EventEmitterEventStream::count(int delta, size_t n) {
    if (requestedFields.empty()) {
        for (EventFieldUse& use : *fieldUseList) use.useCount += delta;
        return;
    }
    for (size_t i = 0; i < n; ++i) find(requestedFields[i])->useCount += delta;
}

OpalErrorCode EventEmitterEventStream::enable() {
    if (enabled) return OpalEventStream::enable();
    for (size_t i = 0; i < requestedFields.size(); ++i) {
        EventFieldUse* use = find(requestedFields[i]);
        if (!use) {
            // Exactly the i names before the unknown one were counted: for a, b, x with x unknown,
            // i is 2 and a and b are taken back.
            count(-1, i);
            return E_unknown_event_field;
        }
        ++use->useCount;
    }
    if (requestedFields.empty()) count(+1, 0);
    const OpalErrorCode code = OpalEventStream::enable();
    if (code != E_ok) count(-1, requestedFields.size());
    return code;
}

OpalErrorCode EventEmitterEventStream::disable() {
    if (!enabled) return OpalEventStream::disable();
    const OpalErrorCode code = OpalEventStream::disable();
    // If the base class fails to disable, the stream still counts as a user of its fields.
    if (code == E_ok) count(-1, requestedFields.size());
    return code;
}

}  // namespace r0main
}  // namespace opal
