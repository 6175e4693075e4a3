#pragma once
// The enabled streams of one source (or of sources that emit together),
// ordered by pointer value, through which the emitter reaches them all.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "opal/events/opal_event_stream.h"

namespace opal {
namespace r0main {

// Owned by the emitter; its streams are owned by the event add-on. Held as
// a sorted vector: sets are small and walked on every event.
class EventStreamSet {
public:
    bool insert(EventStream* stream) {
        const auto at = std::lower_bound(streams_.begin(), streams_.end(), stream, std::less<EventStream*>());
        if (at != streams_.end() && *at == stream) return false;
        streams_.insert(at, stream);
        return true;
    }
    bool erase(EventStream* stream) {
        const auto at = std::lower_bound(streams_.begin(), streams_.end(), stream, std::less<EventStream*>());
        if (at == streams_.end() || *at != stream) return false;
        streams_.erase(at);
        return true;
    }
    bool contains(EventStream* stream) const {
        return std::binary_search(streams_.begin(), streams_.end(), stream, std::less<EventStream*>());
    }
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

    std::vector<EventStream*>::const_iterator begin() const { return streams_.begin(); }
    std::vector<EventStream*>::const_iterator end() const { return streams_.end(); }

private:
    std::vector<EventStream*> streams_;
};

}  // namespace r0main
}  // namespace opal
