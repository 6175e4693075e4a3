// The event service of instances 0 and 1: the sources, stream creation and
// its refusals, field selection, registry-changed events, streams removed
// with their receiver and OPAL_SHUTDOWN_LEAVE.
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "opal/records/opal_record_codec.h"
#include "tests/rvx/opal/global_events_test_support.h"

namespace {

using namespace rvx_opal_test;
using opal::r0main::E_counter_mode_not_supported;
using opal::r0main::E_error_creating_event_stream;
using opal::r0main::E_ok;
using opal::r0main::E_syncEc_mode_not_supported;
using opal::r0main::E_unknown_callback_instance_id;
using opal::r0main::E_unknown_event_field;
using opal::r0main::E_unknown_event_source;
using opal::r0main::E_unknown_event_source_id;
using opal::r0main::E_unknown_event_stream_id;
using opal::r0main::E_unknown_instance_id;
using opal::r0main::E_unsupported_argument_value;
using opal::r0main::E_unsupported_option_name;
using opal::r0main::EventSourceInfo;
using opal::r0main::OpalErrorCode;
using opal::r0main::OpalEventStreamCreateArgs;
using rvx::OpalEventService;

// Drives the event services of instances 0 and 1 from clients on a router. A test looks up a
// source or asks for a stream, then causes events by registering, destroying or shutting down
// instances. Tests that look at delivered events drain the current thread first, then compare what
// the watcher kept or which instances are still registered. The stream tests also count the
// streams each service holds, before and after their receivers go. The last stream test measures
// time instead, to show that creation does not slow down as streams pile up.
constexpr uint64_t kRegistryChangedSource = 1;

// GoogleTest builds a new fixture for every test, so the ids and stream counts expected below
// start from a fresh router with nothing but the services on it.
class GlobalEventsTest : public ::testing::Test, protected OpalServicesFixture {};

TEST_F(GlobalEventsTest, SourcesOfInstancesZeroAndOne) {
    TestInstance client(router, "test.client");
    struct Expected {
        uint64_t instId;
        const char* name;
        uint64_t evSrcId;
        std::vector<std::string> fields;  // name, type, size
    };
    // Source ids are counted per instance: 0 names one source at instance 0 and another at
    // instance 1, so an evSrcId means something only together with its instId.
    const Expected sources[] = {
        {0, "OPAL_SHUTDOWN_LEAVE", 0, {}},
        {0, "OPAL_INSTANCE_REGISTRY_CHANGED", 1, {"EVENT string 0", "INST_ID uint 8", "INST_NAME string 0"}},
        {1, "OPAL_SIMULATION_TIME_EVENT", 0, {"RUNNING bool 1"}},
    };
    for (const Expected& e : sources) {
        SCOPED_TRACE(e.name);
        EventSourceInfo info;
        EXPECT_EQ(client.throwingCaller.event_getEventSource(e.instId, info, e.name), E_ok);
        EXPECT_EQ(info.evSrcId, e.evSrcId);
        std::vector<std::string> fields;
        // Each field becomes one string, such as "INST_ID uint 8", so a single vector comparison
        // checks the order of the fields as well as their contents.
        for (const auto& field : info.fields)
            fields.push_back(field.name + " " + field.type + " " + std::to_string(field.size));
        EXPECT_EQ(fields, e.fields);
    }
    // Instance 0 has this source but instance 1 is asked, so the lookup must not reach across
    // instances. The reporting caller hands the error back as a code and keeps its text.
    EventSourceInfo untouched;
    EXPECT_EQ(client.reportingCaller.event_getEventSource(1, untouched, "OPAL_SHUTDOWN_LEAVE"),
              E_unknown_event_source);
    EXPECT_NE(client.requestSender.getLastErrorText().find("Unknown event source"), std::string::npos);

    OpalOutgoingRequest list;
    list.beginRequest("event_getEventSources", 0);
    ASSERT_TRUE(client.throwingCaller.sendRequest(list));
    std::vector<EventSourceInfo> listed;
    opal::r0main::readRecordArray(list.result, listed, opal::r0main::readEventSourceInfo);
    // The list follows the source ids: index 1 holds the source whose evSrcId is 1.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1].name, "OPAL_INSTANCE_REGISTRY_CHANGED");
}

// Each case makes one change to arguments that are otherwise acceptable, so a refusal can only
// come from that change.
struct CreationCase {
    const char* what;
    std::function<void(OpalEventStreamCreateArgs&)> change;
    OpalErrorCode code;
    const char* text;  // a part of the refusal's text
};

TEST_F(GlobalEventsTest, CreationRefusesWhatTheseSourcesDoNotSupport) {
    EventWatcher watcher(router, "test.watcher");
    // The cases put the addresses of these locals into the arguments, so they must live until the
    // loop is done. The first field name is a valid one, which shows that the check goes on to the
    // second and names it.
    const std::vector<std::string> unknownField{"EVENT", "NOPE"};
    const std::map<std::string, opal::r0main::OpalValue> option{{"x", opal::r0main::OpalValue::fromU64(1)}};
    const std::map<std::string, opal::r0main::OpalValue> noOptions;
    const opal::r0main::EventCounterMode counterMode{};
    // The two ecFunc lengths sit on either side of the limit: "ec_" is 3 bytes, so 3 + 1021 = 1024
    // is accepted and 3 + 1022 = 1025 is refused. In the same way, an options map is accepted
    // while it is empty and refused once it holds an entry.
    const CreationCase cases[] = {
        {"unknown source", [](auto& a) { a.evSrcId = 2; }, E_unknown_event_source_id,
         "Unknown event source id"},
        {"bad ecFunc", [](auto& a) { a.ecFunc = "cb_x"; }, E_unsupported_argument_value,
         "ecFunc must always start with 'ec_'"},
        {"longest ecFunc", [](auto& a) { a.ecFunc = "ec_" + std::string(1021, 'x'); }, E_ok, ""},
        {"too long ecFunc", [](auto& a) { a.ecFunc = "ec_" + std::string(1022, 'x'); },
         E_unsupported_argument_value, "ecFunc must not exceed 1024 bytes"},
        {"unknown field", [&](auto& a) { a.fields = &unknownField; }, E_unknown_event_field, "NOPE"},
        {"unknown receiver", [](auto& a) { a.ecInstId = 99; }, E_unknown_callback_instance_id,
         "Unknown callback instance id"},
        {"counter", [](auto& a) { a.counter = true; }, E_counter_mode_not_supported, ""},
        {"startVal", [](auto& a) { a.startVal = 3; }, E_counter_mode_not_supported, ""},
        {"counterMode", [&](auto& a) { a.counterMode = &counterMode; }, E_counter_mode_not_supported, ""},
        {"syncEc", [](auto& a) { a.syncEc = true; }, E_syncEc_mode_not_supported, ""},
        {"disable", [](auto& a) { a.disable = true; }, E_unsupported_argument_value, ""},
        {"stop", [](auto& a) { a.stop = true; }, E_unsupported_argument_value, ""},
        {"isProxy", [](auto& a) { a.isProxy = true; }, E_unsupported_argument_value, ""},
        {"an option", [&](auto& a) { a.options = &option; }, E_unsupported_option_name, "'x'"},
        {"no options", [&](auto& a) { a.options = &noOptions; }, E_ok, ""},
    };
    for (const CreationCase& c : cases) {
        SCOPED_TRACE(c.what);
        OpalEventStreamCreateArgs args;
        args.evSrcId = kRegistryChangedSource;
        args.ecInstId = watcher.getInstId();
        c.change(args);
        OpalErrorCode code = E_ok;
        watcher.createStream(0, args, code);
        EXPECT_EQ(code, c.code);
        // An empty c.text is found at position 0 of whatever text there is, so those cases check
        // the code alone.
        if (code != E_ok) {
            EXPECT_NE(watcher.requestSender.getLastErrorText().find(c.text), std::string::npos)
                << watcher.requestSender.getLastErrorText();
        }
    }
    EXPECT_EQ(watcher.reportingCaller.eventStream_destroy(0, 12345), E_unknown_event_stream_id);
    EXPECT_NE(watcher.requestSender.getLastErrorText().find("Unknown event stream id"), std::string::npos);
}

TEST_F(GlobalEventsTest, RegistryChangesCarryTheAskedFieldsInSourceOrder) {
    FakeSimulationControl control;
    // These ticks come back as "time":42 in every event expected below.
    control.currentTicks = 42;
    time.setControl(&control);
    EventWatcher watcher(router, "test.watcher");
    watcher.watch("ec_named");
    watcher.watch("ec_OPAL_INSTANCE_REGISTRY_CHANGED");
    // Asked for in the reverse of the source's order; the events still carry EVENT before
    // INST_NAME.
    const std::vector<std::string> asked{"INST_NAME", "EVENT"};
    OpalEventStreamCreateArgs named;
    named.evSrcId = kRegistryChangedSource;
    named.ecInstId = watcher.getInstId();
    named.fields = &asked;
    named.ecFunc = "ec_named";
    // The lowest id the stream may get. The copy below keeps the same minimum, and as 1000 is
    // taken by then it gets 1001.
    named.minEsId = 1000;
    // Null fields ask for all of the source's fields, and an empty ecFunc makes the service call
    // "ec_" followed by the source's name. The two streams thus differ in both function and
    // contents for the same event.
    OpalEventStreamCreateArgs all = named;
    all.fields = nullptr;
    all.ecFunc.clear();
    OpalErrorCode code = E_ok;
    EXPECT_EQ(watcher.createStream(0, named, code), 1000u);
    EXPECT_EQ(watcher.createStream(0, all, code), 1001u);

    uint64_t instId = 0;
    {
        TestInstance coming(router, "test.coming");
        // Kept in a variable because the instance is gone by the time the expected text is built.
        instId = coming.getInstId();
        // Delivers the "added" events. The drain after the block delivers the "removed" ones,
        // which the destructor of coming causes.
        router.drainCurrentThread();
    }
    router.drainCurrentThread();
    const std::string id = std::to_string(instId);
    // Starts with the brace that closes "fields" and ends the whole message; sInstId 0 is the
    // instance that sent the event.
    const std::string tail = R"(},"time":42,"sInstId":0}})";
    // Each change reaches the streams in the order of their ids, 1000 before 1001, and both
    // streams have the addition before the removal.
    EXPECT_EQ(
        watcher.received,
        (std::vector<std::string>{
            R"("method":"ec_named","params":{"instId":)" + std::to_string(watcher.getInstId()) +
                R"(,"esId":1000,"fields":{"EVENT":"added","INST_NAME":"test.coming")" + tail,
            R"("method":"ec_OPAL_INSTANCE_REGISTRY_CHANGED","params":{"instId":)" +
                std::to_string(watcher.getInstId()) + R"(,"esId":1001,"fields":{"EVENT":"added","INST_ID":)" +
                id + R"(,"INST_NAME":"test.coming")" + tail,
            R"("method":"ec_named","params":{"instId":)" + std::to_string(watcher.getInstId()) +
                R"(,"esId":1000,"fields":{"EVENT":"removed","INST_NAME":"test.coming")" + tail,
            R"("method":"ec_OPAL_INSTANCE_REGISTRY_CHANGED","params":{"instId":)" +
                std::to_string(watcher.getInstId()) +
                R"(,"esId":1001,"fields":{"EVENT":"removed","INST_ID":)" + id +
                R"(,"INST_NAME":"test.coming")" + tail,
        }));
    // The control is a local and time belongs to the fixture, which outlives the test body, so the
    // pointer must be taken back here.
    time.setControl(nullptr);
}

TEST_F(GlobalEventsTest, StreamsLeaveWithTheirReceiverAndAreBoundedPerReceiver) {
    {
        EventWatcher watcher(router, "test.watcher");
        // Its own OPAL_SHUTDOWN_LEAVE stream is the first of 256.
        EXPECT_EQ(events.service().streamCount(), 1u);
        OpalEventStreamCreateArgs args;
        args.evSrcId = kRegistryChangedSource;
        args.ecInstId = watcher.getInstId();
        OpalErrorCode code = E_ok;
        // With the stream made at registration this gives 1 + 255 = 256. createStream leaves the
        // id at all ones when the request is refused, which is what the assertion looks for.
        for (int i = 0; i < 255; ++i) ASSERT_NE(watcher.createStream(0, args, code), ~uint64_t{0}) << i;
        watcher.createStream(0, args, code);
        EXPECT_EQ(code, E_error_creating_event_stream);
        // The bound holds for each service separately: the watcher is full at instance 0, yet
        // instance 1 still gives it a stream.
        args.evSrcId = 0;
        watcher.createStream(1, args, code);
        EXPECT_EQ(code, E_ok);
        EXPECT_EQ(time.events().streamCount(), 1u);
    }
    // Destroying the watcher emptied both services, although no stream was destroyed by hand.
    EXPECT_EQ(events.service().streamCount(), 0u);
    EXPECT_EQ(time.events().streamCount(), 0u);
}

// This thread's processor time: unlike wall time, it does not grow while
// other processes hold the cores.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Seconds and nanoseconds become one number: 2 s and 500000000 ns give 2.5.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Making a stream costs the same however many streams the instance holds:
// the shortest processor time of a receiver's 256 streams, among the last
// receivers of 256, stays near that among the first. A count of every stream
// made the last two hundred times the first here. The tables' own growth
// only costs cache misses: the same on a quiet machine, and about four times
// on a loaded one, whose other work shares the caches and the memory; the
// shortest, as a loaded machine still makes some batches longer.
TEST_F(GlobalEventsTest, MakingAStreamCostsTheSameWhateverTheInstanceHolds) {
    constexpr size_t kReceivers = 256;
    constexpr size_t kMeasured = 16;
    // The receivers stay alive until the end, as the streams of a destroyed one would go with it
    // and the service would never fill up.
    std::vector<std::unique_ptr<EventWatcher>> receivers;
    std::vector<double> seconds;
    OpalEventStreamCreateArgs args;
    args.evSrcId = 0;
    for (size_t n = 0; n < kReceivers; ++n) {
        receivers.push_back(std::make_unique<EventWatcher>(router, "test.receiver" + std::to_string(n)));
        args.ecInstId = receivers.back()->getInstId();
        OpalErrorCode code = E_ok;
        // Read after the receiver has registered, so the time covers its stream requests and not
        // the registration.
        const double began = threadSeconds();
        for (size_t stream = 0; stream < OpalEventService::kMaxStreamsPerReceiver; ++stream)
            receivers.back()->createStream(1, args, code);
        seconds.push_back(threadSeconds() - began);
        // Only the last creation's code is left in the variable; the count after the loop, 256 *
        // 256 = 65536, covers the others.
        ASSERT_EQ(code, E_ok) << n;
    }
    EXPECT_EQ(time.events().streamCount(), kReceivers * OpalEventService::kMaxStreamsPerReceiver);
    const double first = *std::min_element(seconds.begin(), seconds.begin() + kMeasured);
    const double last = *std::min_element(seconds.end() - kMeasured, seconds.end());
    // The factor 25 lies between the two ratios given above, about 4 for a loaded machine and 200
    // for a cost that grows. With a first batch of 0.01 s, the last must stay below 0.25 s.
    EXPECT_LT(last, 25 * first) << "first " << first << " s, last " << last << " s";
}

TEST_F(GlobalEventsTest, ShutdownLeaveLetsInstancesGoWithoutAWord) {
    EventWatcher watcher(router, "test.watcher");
    auto leaving = std::make_unique<TestInstance>(router, "test.leaving");
    const uint64_t leavingId = leaving->getInstId();
    // All ones would mean that registration got no stream for the event this test sends.
    EXPECT_NE(leaving->shutdownLeaveEsId, ~uint64_t{0});
    events.sendShutdownLeave();
    // Delivers the event. Both instances are unregistered afterwards, though the test asks neither
    // of them to unregister.
    router.drainCurrentThread();
    EXPECT_FALSE(leaving->isRegistered());
    EXPECT_FALSE(watcher.isRegistered());

    // Counted after the shutdown event, so the drop by one below comes from the destructor alone.
    const size_t channels = router.channelCount();
    leaving.reset();
    // Its channel went with it: a later call is answered by the router.
    EXPECT_EQ(router.channelCount(), channels - 1);
    OpalOutgoingRequest late;
    late.beginRequest("instance_ping", leavingId);
    // The watcher is unregistered as well, but its channel still exists and carries the request
    // out and the refusal back.
    EXPECT_FALSE(watcher.reportingCaller.sendRequest(late));
    EXPECT_EQ(late.errorCode, E_unknown_instance_id);
}

}  // namespace
