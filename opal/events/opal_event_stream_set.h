#pragma once
// The enabled streams of one source (or of sources that emit together),
// ordered by pointer value, through which the emitter reaches them all.

#include <cstdint>
#include <set>

#include "opal/events/opal_event_stream.h"

namespace opal {
namespace r0main {

// Owned by the emitter; its streams are owned by the event add-on.
class EventStreamSet {
public:
    bool insert(EventStream* stream) { return streams_.insert(stream).second; }
    bool erase(EventStream* stream) { return streams_.erase(stream) != 0; }
    bool contains(EventStream* stream) const { return streams_.count(stream) != 0; }
    bool empty() const { return streams_.empty(); }

    // A fresh owned request per stream, the event begun in each.
    void emitEventBegin(uint64_t time, uint64_t pc = EventStream::kNoValue);
    // Ends the event on every stream that was in the set when the call began
    // and still is at its turn; the others drop theirs. The first exception
    // is rethrown after every stream's event is ended.
    void emitEventEnd();

    // The field writers of EventStream, on every stream.
    template <class Write>
    void writeFields(Write write) {
        for (EventStream* stream : streams_) write(*stream);
    }

    std::set<EventStream*>::const_iterator begin() const { return streams_.begin(); }
    std::set<EventStream*>::const_iterator end() const { return streams_.end(); }

private:
    std::set<EventStream*> streams_;
};

}  // namespace r0main
}  // namespace opal
