// Event buffers through the add-on's functions: creation with its stream
// settings and failures, the callbacks of the three modes, flush, destroy,
// stray events, reused ids, the registry watch and the instance's step
// answer.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "opal/instance/opal_instance.h"
#include "opal/json/opal_json_parser.h"
#include "tests/opal/events/event_test_support.h"

namespace {

using namespace opal_events_test;

// The add-on's fixture with event buffers of "INST" calling the receiver's
// "ebc_default".
struct BufferFixture : EventFixture {
    BufferFixture() { receiver.watch("ebc_default"); }

    // One setting per source name or id; params follow the list.
    Answer createBuffer(const std::string& infos = "{sInstId:" + id(0) + "}",
                        const std::string& params = "") {
        return call("eventBuffer_create", "{eventStreamInfos:[" + infos +
                                              "],ebcInstId:" + id(receiver.getInstId()) +
                                              (params.empty() ? "" : "," + params) + "}");
    }
    std::string source(const std::string& members = "evSrcId:0") const {
        return "{sInstId:" + id(target.getInstId()) + "," + members + "}";
    }
    uint64_t createdBuffer(const std::string& params = "") {
        const Answer answer = createBuffer(source(), params);
        EXPECT_EQ(answer.code, E_ok) << answer.text;
        const size_t at = answer.text.find("\"evBufId\":");
        return at == std::string::npos ? ~uint64_t{0} : std::stoull(answer.text.substr(at + 10));
    }
    Answer flush(uint64_t evBufId) { return call("eventBuffer_flush", "{evBufId:" + id(evBufId) + "}"); }
    // The callbacks received so far, then forgotten.
    std::vector<std::string> callbacks() {
        std::vector<std::string> taken;
        taken.swap(receiver.received);
        return taken;
    }
    std::string head(uint64_t evBufId, const char* reason) const {
        return "\"params\":{\"instId\":" + id(receiver.getInstId()) +
               ",\"sInstId\":" + id(target.getInstId()) + ",\"evBufId\":" + id(evBufId) + ",\"reason\":\"" +
               reason + "\",\"events\":[";
    }
    std::string record(uint64_t time, uint64_t addr, uint64_t esInfoId = 0) const {
        return "{\"fields\":{\"ADDR\":" + id(addr) +
               ",\"DELTA\":-2,\"FLAG\":true,\"NAME\":\"ab\"},\"time\":" + id(time) +
               ",\"esInfoId\":" + id(esInfoId) + "}";
    }
};

TEST(EventBufferCreate, ResolvesNamesAnswersTheStreamsAndCollects) {
    BufferFixture f;
    const Answer answer =
        f.createBuffer(f.source("evSrcName:'INST'") + "," + f.source("evSrcId:0,fields:['ADDR']"));
    const std::string t = id(f.target.getInstId());
    EXPECT_EQ(answer.text,
              "{\"evBufId\":0,\"eventStreamInfos\":[{\"sInstId\":" + t +
                  ",\"evSrcId\":0,\"evSrcName\":\"INST\",\"startVal\":0,\"esId\":0},{\"sInstId\":" + t +
                  ",\"evSrcId\":0,\"fields\":[\"ADDR\"],\"startVal\":0,\"esId\":1}]}");
    f.emit(5, 0x10);
    EXPECT_TRUE(f.callbacks().empty());
    EXPECT_EQ(f.flush(0).text, "null");
    f.services.router.drainCurrentThread();
    const std::vector<std::string> sent = f.callbacks();
    ASSERT_EQ(sent.size(), 1u);
    // The two streams' records in either order (the fixture's streams write
    // every field).
    EXPECT_EQ(sent[0].find(f.head(0, "flush")), 0u) << sent[0];
    EXPECT_NE(sent[0].find(f.record(5, 16, 0)), std::string::npos) << sent[0];
    EXPECT_NE(sent[0].find(f.record(5, 16, 1)), std::string::npos) << sent[0];
}

TEST(EventBufferCreate, RefusalsLeaveNoBufferAndNoStream) {
    BufferFixture f;
    const std::string t = id(f.target.getInstId());
    const struct {
        std::string infos;
        const char* params;
        const char* answer;
    } cases[] = {
        {f.source(), "mode:'Send'", "E_unsupported_mode: Unknown event buffer mode"},
        {f.source(), "mode:'circular'", "E_unsupported_mode: Unknown event buffer mode"},
        {f.source(), "bufferSize:0xFFFFFFFFFFFFFFFF",
         "E_unsupported_argument_value: bufferSize must not exceed 16777216"},
        {f.source(), "bufferSize:1099511627776",
         "E_unsupported_argument_value: bufferSize must not exceed 16777216"},
        {f.source(), "bufferSize:16777217",
         "E_unsupported_argument_value: bufferSize must not exceed 16777216"},
        {f.source() + ",{sInstId:" + t + "}", "",
         "E_unknown_event_source_id: Need either event source id or name"},
        {f.source() + "," + f.source("evSrcName:'NOPE'"), "", "E_unknown_event_source: Unknown event source"},
        {f.source() + ",{sInstId:1099511627776,evSrcId:0}", "", "E_unknown_instance_id: Unknown instance id"},
        {"{evSrcId:0}", "",
         "E_missing_mandatory_argument: Missing mandatory argument. {\"name\":\"sInstId\"}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(f.createBuffer(c.infos, c.params).text.substr(0, std::string(c.answer).size()), c.answer)
            << c.infos << " " << c.params;
        EXPECT_EQ(f.events.getStream(0), nullptr) << c.infos << " " << c.params;
        EXPECT_FALSE(f.events.hasEventBuffer(0)) << c.infos << " " << c.params;
    }
    EXPECT_EQ(f.createdBuffer("bufferSize:16777216"), 0u);
    EXPECT_NE(f.events.getStream(0), nullptr);
}

TEST(EventBufferCreate, ASettingsListBeyondOneInstancesStreamsIsRefusedUnread) {
    BufferFixture f;
    // Strings are no settings: reading one would be a type mismatch.
    std::string strings = "''";
    for (int i = 1; i < 65537; ++i) strings += ",''";
    EXPECT_EQ(f.createBuffer(strings).text,
              "E_unsupported_argument_value: Too many event streams for one event buffer");
}

TEST(EventBufferModes, SendDropAndFlush) {
    BufferFixture f;
    // bufferSize 10 bytes: a limit of 2 words, less than one record.
    const uint64_t sending = f.createdBuffer("bufferSize:10");
    f.emit(1, 1);
    f.emit(2, 2);
    EXPECT_EQ(f.callbacks(), (std::vector<std::string>{f.head(sending, "send") + f.record(1, 1) + "]}}",
                                                       f.head(sending, "send") + f.record(2, 2) + "]}}"}));
    f.call("eventBuffer_destroy", "{evBufId:" + id(sending) + "}");

    const uint64_t dropping = f.createdBuffer("bufferSize:10,mode:'drop'");
    f.emit(3, 3);
    f.emit(4, 4);
    EXPECT_TRUE(f.callbacks().empty());
    f.flush(dropping);
    f.flush(dropping);
    f.services.router.drainCurrentThread();
    EXPECT_EQ(f.callbacks(), (std::vector<std::string>{f.head(dropping, "flush") + f.record(3, 3) + "]}}",
                                                       f.head(dropping, "flush") + "]}}"}));
}

TEST(EventBufferModes, SynchronousCallbacksAreRequests) {
    BufferFixture f;
    bool answered = false;
    f.receiver.onCallback = [&](OpalReceivedRequest& request) { answered = !request.isNotification(); };
    f.flush(f.createdBuffer("syncEbc:true"));
    EXPECT_TRUE(answered);
}

TEST(EventBufferFunctions, UnknownIdsStrayEventsAndReusedIds) {
    BufferFixture f;
    EXPECT_EQ(f.flush(0).text, "E_unknown_event_buffer_id: Unknown event buffer id (in eventBuffer_flush())");
    EXPECT_EQ(f.call("eventBuffer_destroy", "{evBufId:0}").text,
              "E_unknown_event_buffer_id: Unknown event buffer id (in eventBuffer_destroy())");
    for (int i = 0; i < 3; ++i) f.createdBuffer();
    EXPECT_EQ(f.call("eventBuffer_destroy", "{evBufId:0}").text, "null");
    EXPECT_EQ(f.call("eventBuffer_destroy", "{evBufId:2}").text, "null");
    // The buffer's stream is gone from its source.
    EXPECT_EQ(f.events.getStream(0), nullptr);
    EXPECT_EQ(f.createdBuffer(), 2u);
    EXPECT_EQ(f.createdBuffer(), 0u);

    testing::internal::CaptureStdout();
    EXPECT_EQ(f.call("ec_eventBuffer", "{sInstId:77,esId:5,time:1,fields:{}}").text, "null");
    EXPECT_NE(
        testing::internal::GetCapturedStdout().find(
            "Ignoring stray ec_eventBuffer(sInstId=77, esId=5) call from unknown source instance or unknown "
            "event stream.\n"),
        std::string::npos);
}

// ec_eventBuffer calls to the first buffer's stream (esId 0 of the target)
// with their params written member by member after "instId": each event is
// kept as its first "time" and its "fields" value, whatever the order.
TEST(EventBufferFunctions, AnEventIsReadWhateverItsLayout) {
    BufferFixture f;
    const uint64_t evBufId = f.createdBuffer("mode:'drop'");
    const std::string esId = "0", sInstId = id(f.target.getInstId());
    const struct {
        std::vector<std::pair<std::string, std::string>> members;
        std::string record;
    } cases[] = {
        // The layout the streams write.
        {{{"time", "5"}, {"fields", "{\"ADDR\":1}"}, {"esId", esId}, {"sInstId", sInstId}},
         "{\"fields\":{\"ADDR\":1},\"time\":5,\"esInfoId\":0}"},
        {{{"sInstId", sInstId}, {"esId", esId}, {"fields", "{\"ADDR\":2}"}, {"time", "6"}},
         "{\"fields\":{\"ADDR\":2},\"time\":6,\"esInfoId\":0}"},
        {{{"time", "7"}, {"fields", "3"}, {"esId", esId}, {"sInstId", sInstId}},
         "{\"fields\":3,\"time\":7,\"esInfoId\":0}"},
        {{{"time", "8"}, {"time", "9"}, {"fields", "{}"}, {"esId", esId}, {"sInstId", sInstId}},
         "{\"fields\":{},\"time\":8,\"esInfoId\":0}"},
        {{{"syncEc", "false"}, {"time", "10"}, {"fields", "{}"}, {"esId", esId}, {"sInstId", sInstId}},
         "{\"fields\":{},\"time\":10,\"esInfoId\":0}"},
        {{{"time", "11"}, {"esId", esId}, {"sInstId", sInstId}}, "{\"time\":11,\"esInfoId\":0}"},
        {{{"time", "12"}, {"fields", "{}"}, {"esId", esId}, {"sInstId", sInstId}, {"esId", "99"}},
         "{\"fields\":{},\"time\":12,\"esInfoId\":0}"},
    };
    std::string records;
    for (const auto& event : cases) {
        OpalOutgoingRequest request;
        request.beginRequest("ec_eventBuffer", f.target.getInstId());
        OpalWordJsonObjectWriter& params = request.getParams();
        for (const auto& [name, value] : event.members) {
            params.getWriter()->writeString(name);
            OpalJsonParser().parseInto(value, *params.getWriter());
            params.countMember();
        }
        EXPECT_TRUE(f.client.reportingCaller.sendRequest(request)) << event.record;
        records += (records.empty() ? "" : ",") + event.record;
    }
    f.flush(evBufId);
    EXPECT_EQ(f.callbacks(), std::vector<std::string>{f.head(evBufId, "flush") + records + "]}}"});
}

TEST(EventBufferFunctions, AStreamThatCannotBeDestroyedIsReportedAndTheBufferGoesAnyway) {
    BufferFixture f;
    const uint64_t evBufId = f.createdBuffer();
    f.call("eventStream_destroy", "{esId:0}");
    testing::internal::CaptureStdout();
    EXPECT_EQ(f.call("eventBuffer_destroy", "{evBufId:" + id(evBufId) + "}").text, "null");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Unknown event stream id"), std::string::npos) << printed;
    EXPECT_FALSE(f.events.hasEventBuffer(evBufId));
}

TEST(EventBufferFunctions, TheRegistryWatchRemovesExactlyTheBuffersOfTheRemovedInstance) {
    BufferFixture f;
    const uint64_t kept = f.createdBuffer();
    {
        Receiver leaving(f.services.router, "test.leaving");
        const Answer gone = f.call("eventBuffer_create", "{eventStreamInfos:[" + f.source() +
                                                             "],ebcInstId:" + id(leaving.getInstId()) + "}");
        EXPECT_EQ(gone.code, E_ok) << gone.text;
        f.services.router.drainCurrentThread();
    }
    f.services.router.drainCurrentThread();
    EXPECT_TRUE(f.events.hasEventBuffer(kept));
    EXPECT_FALSE(f.events.hasEventBuffer(kept + 1));
    EXPECT_EQ(f.events.getStream(1), nullptr);
}

// Takes the messages the instance sends.
struct CapturingSink : OpalInterface {
    void opalHandleMessage(const uint64_t* message) override {
        texts.push_back(wordJsonToJsonText(message, Compact));
    }
    std::vector<std::string> texts;
};

TEST(EventBufferStep, TheDeferredStepAnswerHoldsTheCollectedRecords) {
    BufferFixture f;
    const uint64_t evBufId = f.createdBuffer();
    EXPECT_TRUE(f.target.isKnownEventBufferId(evBufId));
    EXPECT_FALSE(f.target.isKnownEventBufferId(evBufId + 1));
    f.emit(7, 9);
    const std::map<std::string, OpalValue> runs{{"RUNNING", OpalValue::fromBool(true)}};
    const std::map<std::string, OpalValue> stopped{{"RUNNING", OpalValue::fromBool(false)}};
    const uint64_t requestId = uint64_t{5} << 32 | 3;
    const std::string unknown =
        "{\"jsonrpc\":\"2.0\",\"id\":21474836483,\"error\":{\"code\":57688,\"message\":\"Unknown event "
        "buffer id (in OPAL_SIMULATION_TIME_EVENT)\"}}";
    // The connection that stepped (0: the program, which made the buffer).
    const struct {
        uint64_t evBufId;
        uint64_t owner;
        std::string answer;
    } cases[] = {
        // Another connection's step neither gets nor clears the records.
        {evBufId, 7, unknown},
        {evBufId, 0,
         "{\"jsonrpc\":\"2.0\",\"id\":21474836483,\"result\":{\"events\":[" + f.record(7, 9) + "]}}"},
        // The records went with that answer.
        {evBufId, 0, "{\"jsonrpc\":\"2.0\",\"id\":21474836483,\"result\":{\"events\":[]}}"},
        {~uint64_t{0}, 0, "{\"jsonrpc\":\"2.0\",\"id\":21474836483,\"result\":{\"events\":[]}}"},
        {9, 0, unknown},
    };
    CapturingSink sink;
    OpalInterface* const kept = f.target.sendInterface;
    f.target.sendInterface = &sink;
    std::string error;
    for (const auto& c : cases) {
        f.target.setDeferredStepResponse(requestId, c.evBufId, f.target.eventBufferSerial(c.evBufId),
                                         c.owner);
        f.target.ec_OpalInstance_OPAL_SIMULATION_TIME_EVENT(0, runs, 0, 1, false, error);
        f.target.ec_OpalInstance_OPAL_SIMULATION_TIME_EVENT(0, stopped, 0, 1, false, error);
        EXPECT_EQ(f.target.deferredStepRequestId, ~uint64_t{0});
    }
    f.target.sendInterface = kept;
    ASSERT_EQ(sink.texts.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(sink.texts[i], cases[i].answer);
}

TEST(EventBufferDescription, TheIngressPortTextIsAssembledFromTheEventCallbackTemplate) {
    EXPECT_EQ(
        eventCallbackInfo("Event buffer ingress port."),
        "{description:'Event buffer ingress port.',args:{  instId:{type:'NumberU64', description:'Target "
        "instance id.'},  esId:{type:'NumberU64', description:'Event stream id.'},  fields:{type:'Object', "
        "description:'Object which contains the names and values of event source fields.'},  "
        "time:{type:'NumberU64', description:'Simulation time timestamp of the event.'},  "
        "sInstId:{type:'NumberU64', description:'Source instId: Instance which generated and sent this "
        "event.'},  syncEc:{type:'Boolean', description:'Synchronous callback behaviour.', "
        "optional:true},},retval:{type:'Null'}}");
}

}  // namespace
