// The stream functions answered to a client: creation with its reading
// order and failures, esId allocation, the per-stream functions and the
// registry watch.
#include <gtest/gtest.h>

#include "tests/opal/events/event_test_support.h"

namespace {

using namespace opal_events_test;

// A stream class that refuses to be enabled and takes one option.
class Refusing : public OpalEventStream {
public:
    using OpalEventStream::OpalEventStream;
    OpalErrorCode enable() override { return E_error_enabling_event_stream; }
    // Accepts any set of options that contains the key ok, an empty one not included. The message
    // set on refusal ends up behind the creation's own "Error setting options for event 'INST': ".
    OpalErrorCode setOptions(const std::map<std::string, OpalValue>& options, bool,
                             std::string& message) override {
        if (options.count("ok")) return E_ok;
        message = "no such option";
        return E_unsupported_option_name;
    }
};

// Has the signature of a stream creation delegate. The object is the pointer given when the
// delegate was set, here the fixture's EventStreamSet, and the new stream is handed back through
// the reference.
OpalErrorCode createRefusing(void* object, EventStream*& stream, const EventSourceInfo&,
                             const std::vector<std::string>&) {
    stream = new Refusing(static_cast<EventStreamSet*>(object));
    return E_ok;
}

TEST(EventStreamCreate, FieldsEcFuncAndFailures) {
    // Without fields the source's four come in the order shown; a given list keeps the client's
    // order. An empty ecFunc counts as not given, and 65536 is the first minEsId refused.
    const struct {
        const char* params;
        const char* answer;
        std::vector<std::string> fields;
    } cases[] = {
        {"", "0", {"ADDR", "DELTA", "FLAG", "NAME"}},
        {"fields:[]", "0", {}},
        {"fields:['NAME','ADDR']", "0", {"NAME", "ADDR"}},
        {"ecFunc:''", "0", {"ADDR", "DELTA", "FLAG", "NAME"}},
        {"ecFunc:'ec'", "E_unsupported_argument_value: ecFunc must always start with 'ec_'", {}},
        {"ecFunc:'xx_INST'", "E_unsupported_argument_value: ecFunc must always start with 'ec_'", {}},
        {"options:{a:1}", "E_not_supported_for_event_source: Error setting options for event 'INST': ", {}},
        {"minEsId:65536", "E_unsupported_argument_value: minEsId must be below 65536", {}},
        {"minEsId:0xFFFFFFFFFFFFFFFF", "E_unsupported_argument_value: minEsId must be below 65536", {}},
        {"fields:7", "E_argument_type_mismatch: Expected array. {\"name\":\"fields\"}", {}},
    };
    for (const auto& c : cases) {
        // A new fixture for each row, so a successful creation answers 0 whatever the rows before
        // it did.
        EventFixture f;
        EXPECT_EQ(f.create(c.params).text, c.answer) << c.params;
        if (!c.fields.empty()) {
            EXPECT_EQ(f.requestedFields, c.fields) << c.params;
        }
        // A refused creation leaves no stream and its id free.
        EXPECT_EQ(f.createdId(), c.answer == std::string("0") ? 1u : 0u) << c.params;
    }
}

// One event reaches two streams of the same source, the first under the callback name made from
// INST and the second under ec_OTHER. Both arriving makes two received calls.
TEST(EventStreamCreate, CallbacksAreNamedAfterTheSourceUnlessEcFuncIsGiven) {
    EventFixture f;
    f.receiver.watch("ec_OTHER");
    f.createdId();
    f.createdId("ecFunc:'ec_OTHER'");
    f.emit(0, 1);
    ASSERT_EQ(f.receiver.received.size(), 2u);
}

// Options are applied before the stream is enabled, so bad:1 fails with the option's error and
// ok:1 gets as far as the refused enabling. With disable:true enabling is left out and the
// creation succeeds, with id 0, since neither failure kept it.
TEST(EventStreamCreate, StreamsThatRefuseOptionsOrEnablingLeaveNoTrace) {
    EventFixture f;
    f.events.enhanceEventSource("INST").streamCreateDelegate.set(&f.set, &createRefusing);
    EXPECT_EQ(f.create("options:{bad:1}").text,
              "E_unsupported_option_name: Error setting options for event 'INST': no such option");
    EXPECT_EQ(f.create("options:{ok:1}").text,
              "E_error_enabling_event_stream: Failed to enable event stream for event 'INST'");
    EXPECT_EQ(f.create("options:{ok:1},disable:true").text, "0");
    EXPECT_EQ(f.call("eventStream_enable", "{esId:0}").text,
              "E_error_enabling_event_stream: Failed to enable event stream");
}

// A new stream gets the lowest free id that is not below minEsId. Asking for 10 leaves 3 to 9
// free, so 3 follows; a minimum of 5 then takes 5, and the next stream without one goes back to 4.
TEST(EventStreamCreate, IdsReuseFreedSlotsAboveTheMinimum) {
    EventFixture f;
    for (uint64_t expected : {0, 1, 2}) EXPECT_EQ(f.createdId(), expected);
    f.call("eventStream_destroy", "{esId:1}");
    EXPECT_EQ(f.createdId(), 1u);
    EXPECT_EQ(f.createdId("minEsId:10"), 10u);
    EXPECT_EQ(f.createdId(), 3u);
    EXPECT_EQ(f.createdId("minEsId:5"), 5u);
    EXPECT_EQ(f.createdId(), 4u);
}

// 65535 is the highest id. Taking it does not fill the slots below, so a minimum of 0 still finds
// 0, but a minimum of 65535 has nothing left to try.
TEST(EventStreamCreate, AFullTableRefusesANewStream) {
    EventFixture f;
    EXPECT_EQ(f.createdId("minEsId:65535"), 65535u);
    EXPECT_EQ(f.events.allocateStreamId(0), 0u);
    EXPECT_EQ(f.create("minEsId:65535").text, "E_error_creating_event_stream: Too many event streams");
}

// Enabling and disabling are not counted: a repeated call answers null as well, and one disable
// after two enables already takes the stream out of its set.
TEST(EventStreamFunctions, EnableDisableAndTheBaseAnswers) {
    EventFixture f;
    const uint64_t esId = f.createdId("disable:true");
    const std::string stream = "{esId:" + id(esId) + "}";
    EXPECT_TRUE(f.set.empty());
    EXPECT_EQ(f.call("eventStream_enable", stream).text, "null");
    EXPECT_EQ(f.call("eventStream_enable", stream).text, "null");
    EXPECT_FALSE(f.set.empty());
    EXPECT_EQ(f.call("eventStream_disable", stream).text, "null");
    EXPECT_EQ(f.call("eventStream_disable", stream).text, "null");
    EXPECT_TRUE(f.set.empty());

    // The answers of a stream class that adds nothing of its own. An empty set of options is
    // accepted because there is nothing to refuse. For setTraceRanges the outcome depends on
    // aspect and values: five numbers for :pc are refused, an empty list is accepted, and the same
    // count of three works for FLAG but not for NAME.
    const struct {
        const char* method;
        const char* params;
        const char* answer;
    } cases[] = {
        {"eventStream_getCounter", "instId:0", "E_not_a_counter: Not a counter"},
        {"eventStream_getState", "", "E_not_supported_for_event_source: Failed to get the current state"},
        {"eventStream_flush", "", "E_not_supported_for_event_source: Failed to flush event stream"},
        {"eventStream_setOptions", "options:{}", "null"},
        {"eventStream_setOptions", "options:{a:1}",
         "E_not_supported_for_event_source: Error setting options"},
        {"eventStream_action", "action:{action:'eventStream_enable'}",
         "E_not_supported_for_event_source: Error executing action"},
        {"eventStream_setTraceRanges", "aspect:':pc',ranges:[1,2,3,4,5]",
         "E_not_supported_for_event_source: Failed to set ranges for the given aspect"},
        {"eventStream_setTraceRanges", "aspect:'NAME',ranges:[1,2,3]",
         "E_not_supported_for_event_source: Failed to set ranges for the given aspect"},
        {"eventStream_setTraceRanges", "aspect:'NONE',ranges:[1,2,3]",
         "E_not_supported_for_event_source: Failed to set ranges for the given aspect"},
        {"eventStream_setTraceRanges", "aspect:'FLAG',ranges:[1,1,1]", "null"},
        {"eventStream_setTraceRanges", "aspect:':pc',ranges:[]", "null"},
    };
    for (const auto& c : cases) {
        // The comma is added just for rows that have params, to keep the text well formed.
        std::string params = "{esId:" + id(esId) + (*c.params ? std::string(",") + c.params : "") + "}";
        EXPECT_EQ(f.call(c.method, params).text, c.answer) << c.method << " " << c.params;
        // Id 9 was never given out. The unknown stream is reported even in rows whose other
        // arguments would be refused on an existing stream.
        EXPECT_EQ(
            f.call(c.method, std::string("{esId:9") + (*c.params ? std::string(",") + c.params : "") + "}")
                .text,
            "E_unknown_event_stream_id: Unknown event stream id")
            << c.method;
    }
    EXPECT_EQ(f.call("eventStream_destroy", stream).text, "null");
    EXPECT_EQ(f.call("eventStream_destroy", stream).text,
              "E_unknown_event_stream_id: Unknown event stream id");
}

// The stream is destroyed while still enabled; it must leave the set by itself, or the set would
// keep a pointer to a stream that is gone.
TEST(EventStreamFunctions, AStreamLeavesItsSetWhenDestroyed) {
    EventFixture f;
    const uint64_t esId = f.createdId();
    EXPECT_FALSE(f.set.empty());
    f.call("eventStream_destroy", "{esId:" + id(esId) + "}");
    EXPECT_TRUE(f.set.empty());
}

// Three streams of one source, two of them for an instance that then leaves. Its departure must
// take those two and leave the one of the other receiver working.
TEST(EventRegistryWatch, RemovesExactlyTheStreamsOfTheRemovedInstance) {
    EventFixture f;
    const uint64_t kept = f.createdId();
    uint64_t goneA = 0;
    uint64_t goneB = 0;
    {
        Receiver leaving(f.services.router, "test.leaving");
        const std::string to = "ecInstId:" + id(leaving.getInstId());
        goneA = std::stoull(f.call("eventStream_create", "{evSrcId:0," + to + "}").text);
        goneB = std::stoull(f.call("eventStream_create", "{evSrcId:0," + to + "}").text);
        f.services.router.drainCurrentThread();
    }
    // The streams are removed when the router passes on the departure, so they are looked up after
    // this.
    f.services.router.drainCurrentThread();
    EXPECT_NE(f.events.getStream(kept), nullptr);
    EXPECT_EQ(f.events.getStream(goneA), nullptr);
    EXPECT_EQ(f.events.getStream(goneB), nullptr);
    // Cleared so that the count below covers this one event, which just the kept stream can
    // deliver.
    f.receiver.received.clear();
    f.emit(0, 1);
    EXPECT_EQ(f.receiver.received.size(), 1u);
}

}  // namespace
