#pragma once
// A source instance with the event add-on and one source "INST" emitted
// through a stream set, a receiving instance whose "ec_" functions keep what
// they receive, and calls from a client to the source instance.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "opal/events/opal_event_stream_set.h"
#include "opal/events/opal_instance_event.h"
#include "opal/json/opal_json_printer.h"
#include "tests/opal/services/addon_test_support.h"

namespace opal_events_test {

using namespace opal::r0main;
using opal_services_test::Answer;

// Keeps each callback's params as compact JSON text; answers the
// synchronous ones with Null after running onCallback.
class Receiver : public rvx_opal_test::TestInstance {
public:
    Receiver(rvx::OpalRouter& router, const std::string& name) : TestInstance(router, name) {}

    void watch(const std::string& ecFunc) {
        offer(ecFunc, [this](OpalReceivedRequest& request) {
            const std::string text = wordJsonToJsonText(request.getMessage(), Compact);
            received.push_back(text.substr(text.find("\"params\"")));
            if (onCallback) onCallback(request);
            if (!request.isNotification()) {
                request.setOkResponse();
                request.finishResponse(*sendInterface);
            }
        });
    }

    std::vector<std::string> received;
    std::function<void(OpalReceivedRequest&)> onCallback;
};

// "INST" with the fields ADDR ("uint"), DELTA ("int"), FLAG ("bool") and
// NAME ("string"); its delegate makes OpalEventStreams of the fixture's set.
struct EventFixture : opal_services_test::AddonFixture {
    explicit EventFixture(OpalConnectionBudget::Bounds bounds = {}) : AddonFixture(bounds) {
        EventSourceEntry& entry = events.addEventSource("INST");
        entry.info.addField("ADDR", "uint", 8, "Address.");
        entry.info.addField("DELTA", "int", 8, "Change.");
        entry.info.addField("FLAG", "bool", 1, "Flag.");
        entry.info.addField("NAME", "string", 0, "Name.");
        entry.streamCreateDelegate.set(this, &createStream);
        receiver.watch("ec_INST");
    }

    static OpalErrorCode createStream(void* object, EventStream*& stream, const EventSourceInfo&,
                                      const std::vector<std::string>& fields) {
        auto* self = static_cast<EventFixture*>(object);
        self->requestedFields = fields;
        stream = new OpalEventStream(&self->set);
        return E_ok;
    }

    // eventStream_create with the receiver as ecInstId and evSrcId 0, besides
    // the given params (a relaxed JSON object without braces).
    Answer create(const std::string& params = std::string()) {
        return call("eventStream_create", "{evSrcId:0,ecInstId:" + std::to_string(receiver.getInstId()) +
                                              (params.empty() ? "" : "," + params) + "}");
    }
    uint64_t createdId(const std::string& params = std::string()) {
        const Answer answer = create(params);
        EXPECT_EQ(answer.code, E_ok) << answer.text;
        return answer.code == E_ok ? std::stoull(answer.text) : ~uint64_t{0};
    }

    // One event of INST on the set with every field, then the deliveries.
    void emit(uint64_t time, uint64_t addr, uint64_t pc = EventStream::kNoValue) {
        set.emitEventBegin(time, pc);
        set.writeFields([&](EventStream& stream) {
            stream.writeFieldU64("ADDR", addr);
            stream.writeFieldS64("DELTA", -2);
            stream.writeFieldBool("FLAG", true);
            stream.writeFieldString("NAME", "ab");
        });
        set.emitEventEnd();
        services.router.drainCurrentThread();
    }

    // The emitter's set outlives the add-on, which disables its streams.
    EventStreamSet set;
    OpalInstanceEvent events{&target};
    Receiver receiver{services.router, "test.receiver"};
    std::vector<std::string> requestedFields;
};

// An esId or instId as the JSON text writes it.
inline std::string id(uint64_t value) {
    return std::to_string(value);
}

}  // namespace opal_events_test
