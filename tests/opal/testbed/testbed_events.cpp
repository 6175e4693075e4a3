// The testbed's event source TICK, fired every 1000 iterations to the
// streams that debuggers open on it.
#include <algorithm>

#include <systemc>

#include "tests/opal/testbed/testbed_component.h"

namespace opal_testbed {

using namespace opal::r0main;

namespace {

constexpr char kCountField[] = "COUNT";
constexpr char kPcField[] = "PC";
constexpr char kLabelField[] = "LABEL";

// A stream that sends the fields its creator asked for.
class TickStream : public OpalEventStream {
public:
    TickStream(EventStreamSet* set, std::vector<std::string> fields)
        : OpalEventStream(set), fields_(fields) {}
    bool wants(const char* field) const {
        return std::find(fields_.begin(), fields_.end(), field) != fields_.end();
    }

private:
    std::vector<std::string> fields_;
};

}  // namespace

// The field names registered here are the ones createTickStream() accepts and emitTick() writes,
// so a new field needs a change in both this method and emitTick().
void TestbedComponent::describeEvents() {
    events_ = getBuilder(*instance_).getInstanceEvent();
    EventSourceEntry& tick = events_->addEventSource("TICK");
    tick.info.description = "Every 1000th iteration of the testbed's thread.";
    tick.info.addField(kCountField, "uint", 4, "Iterations so far.");
    tick.info.addField(kPcField, "uint", 8, "Program counter after the iteration.");
    tick.info.addField(kLabelField, "string", 0, "Name of the testbed.");
    tick.streamCreateDelegate.set(this, &TestbedComponent::createTickStream);
}

// Static, with the component passed as self, so that it can serve as a delegate.
OpalErrorCode TestbedComponent::createTickStream(void* self, EventStream*& stream,
                                                 const EventSourceInfo& source,
                                                 const std::vector<std::string>& fields) {
    // All names are checked before the stream is created, so a request with one unknown field
    // leaves the stream argument untouched.
    for (const std::string& field : fields) {
        const bool known = std::any_of(source.fields.begin(), source.fields.end(),
                                       [&](const EventFieldInfo& info) { return info.name == field; });
        if (!known) return E_unknown_event_field;
    }
    stream = new TickStream(&static_cast<TestbedComponent*>(self)->tickStreams_, fields);
    return E_ok;
}

void TestbedComponent::emitTick() {
    if (tickStreams_.empty()) return;
    // The time is the raw count of SystemC time resolution units, not seconds.
    tickStreams_.emitEventBegin(sc_core::sc_time_stamp().value(), state_.pc);
    tickStreams_.writeFields([&](EventStream& stream) {
        // The cast relies on tickStreams_ holding only TickStream objects, the type
        // createTickStream() makes; another type in the set would break it.
        const auto& tick = static_cast<const TickStream&>(stream);
        // A stream opened for COUNT and PC gets those two and no LABEL. The values are read now,
        // so LABEL shows a name changed since the stream was opened.
        if (tick.wants(kCountField)) stream.writeFieldU64(kCountField, state_.count);
        if (tick.wants(kPcField)) stream.writeFieldU64(kPcField, state_.pc);
        if (tick.wants(kLabelField)) stream.writeFieldString(kLabelField, state_.name);
    });
    tickStreams_.emitEventEnd();
}

}  // namespace opal_testbed
