// Hits: the source "OPAL_BREAKPOINT_HIT", the events of code, data and
// register hits, the actions run before them, and the stop after a hit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "tests/opal/breakpoint/breakpoint_test_support.h"

namespace {

using namespace opal_breakpoint_test;

std::string id(uint64_t value) {
    return std::to_string(value);
}

// The target's hit source with a receiving instance and a simulation
// control that counts stops.
struct HitFixture : BreakpointFixture {
    // Registering the handler creates the hit source. It is the first source of this events add-on
    // and so has evSrcId 0, which stream() relies on.
    HitFixture() {
        breakpoints.setEventHandler(&events);
        receiver.watch("ec_OPAL_BREAKPOINT_HIT");
        services.time.setControl(&control);
    }
    // Events still queued reach the receiver while it is whole.
    ~HitFixture() {
        // The receiver and the control are members of this struct and are destroyed before the
        // base's services. Draining first delivers events while the receiver exists, and clearing
        // the control keeps the time service from holding a pointer to a destroyed object.
        services.router.drainCurrentThread();
        services.time.setControl(nullptr);
    }

    // A hit stream for the receiver, besides the given params; its esId.
    uint64_t stream(const std::string& params = std::string()) {
        // Extra params are appended after a comma, so "disable:true" creates a stream that starts
        // out disabled.
        const Answer answer = call("eventStream_create", "{evSrcId:0,ecInstId:" + id(receiver.getInstId()) +
                                                             (params.empty() ? "" : "," + params) + "}");
        EXPECT_EQ(answer.code, E_ok) << answer.text;
        return answer.code == E_ok ? std::stoull(answer.text) : ~uint64_t{0};
    }
    // The params text of a hit event with the given fields, as received.
    std::string event(uint64_t esId, uint64_t time, const std::string& fields) {
        // The result is compared as exact text, so the order of the members matters, both here and
        // in the fields passed in. Numbers appear in decimal: a PC reported as 0x100 has to be
        // written as 256.
        return R"("params":{"instId":)" + id(receiver.getInstId()) + R"(,"time":)" + id(time) +
               R"(,"fields":{)" + fields + R"(},"esId":)" + id(esId) + R"(,"sInstId":)" +
               id(target.getInstId()) + "}}";
    }
    std::vector<std::string> received() {
        // Events wait in the router's queue until it is drained, so without this step the list
        // could miss hits already reported.
        services.router.drainCurrentThread();
        return std::move(receiver.received);
    }

    opal_events_test::Receiver receiver{services.router, "test.receiver"};
    rvx_opal_test::FakeSimulationControl control;
};

using Events = std::vector<std::string>;

// The whole description is compared as text, so a changed field name, type, size, order or wording
// shows up here. The evSrcId of 0 at its end is the one that stream() uses.
TEST(BreakpointHits, TheSourceIsDescribedWithItsTenFields) {
    HitFixture f;
    EXPECT_EQ(
        f.call("event_getEventSource", "{name:'OPAL_BREAKPOINT_HIT'}").text,
        R"({"name":"OPAL_BREAKPOINT_HIT","fields":[)"
        R"({"name":"BPT_ID","type":"uint","size":8,"description":"Breakpoint id of the breakpoint which was hit."},)"
        R"({"name":"PC","type":"uint","size":8,"description":"PC value when the breakpoint was hit."},)"
        R"({"name":"PC_SPACE_ID","type":"uint","size":8,)"
        R"("description":"Memory space id of the PC value when the breakpoint was hit."},)"
        R"({"name":"ACCESS_ADDR","type":"uint","size":8,)"
        R"("description":"Address of the access which hit a data breakpoint."},)"
        R"({"name":"ACCESS_SIZE","type":"uint","size":8,)"
        R"("description":"Size in bytes of the access which hit a data breakpoint."},)"
        R"({"name":"ACCESS_RW","type":"string","size":0,)"
        R"("description":"Either \"r\" or \"w\": rwMode of the access which hit a data or register breakpoints."},)"
        R"({"name":"ACCESS_DATA","type":"uint","size":8,"description":"Array of NumberU64. Transferred )"
        R"(read-data or write-data of the access which hit a data breakpoint."},)"
        R"({"name":"TYPE","type":"string","size":0,)"
        R"("description":"Breakpoint type. Is one of: code, data, register or opcode."},)"
        R"({"name":"DONTSTOP","type":"bool","size":1,)"
        R"("description":"If true: The simulation time did not stop because of this breakpoint hit."},)"
        R"({"name":"RESOURCE_ID","type":"uint","size":8,)"
        R"("description":"Resource ID of the register for which register breakpoint was hit."}],)"
        R"("evSrcId":0,"description":"This event is generated whenever a breakpoint is hit."})");
    // The inner handler checks the message and throws again, so that EXPECT_THROW can still check
    // the type.
    EXPECT_THROW(
        {
            try {
                f.breakpoints.setEventHandler(&f.events);
            } catch (const OpalInternalError& error) {
                EXPECT_EQ(error.getMessage(), "Breakpoint event handler is already set");
                throw;
            }
        },
        OpalInternalError);
    // The refused second call must not have left another source behind.
    EXPECT_EQ(f.events.entryCount(), 1u);
}

// Each kind of hit carries its own set of fields. DONTSTOP appears only for breakpoints set with
// dontStop, the access address and size only for data hits, and RESOURCE_ID only for register
// hits, where it is the rscId the breakpoint was set with.
TEST(BreakpointHits, EventsOfCodeDataAndRegisterHits) {
    HitFixture f;
    const uint64_t code = f.setId("{type:'code',address:0x100,spaceId:0}");
    const uint64_t quiet = f.setId("{type:'code',address:0x104,spaceId:0,dontStop:true}");
    const uint64_t data = f.setId("{type:'data',address:0x200,spaceId:1,size:8,dontStop:true}");
    const uint64_t reg = f.setId("{type:'register',rscId:9}");
    const uint64_t esId = f.stream();
    f.breakpoints.reportBreakpointHit(code, 7, 0x100, 0);
    f.breakpoints.reportBreakpointHit(quiet, 8, 0x104, 0);
    // The data breakpoint is in space 1, but PC_SPACE_ID comes from the space passed with the hit,
    // here 0. The access address 0x204 is likewise reported as given, 516, and not replaced by the
    // breakpoint's own 0x200.
    f.breakpoints.reportDataBreakpointHit(data, 9, 0x108, 0, 0x204, 8, "w", {5, 6});
    // An access without data still has an ACCESS_DATA field, as an empty array.
    f.breakpoints.reportDataBreakpointHit(data, 10, 0x10C, 0, 0x200, 1, "r", {});
    f.breakpoints.reportRegisterBreakpointHit(reg, 11, 0x110, 2, "w", {0x11});
    EXPECT_EQ(f.received(),
              (Events{
                  f.event(esId, 7, R"("PC":256,"BPT_ID":0,"TYPE":"code","PC_SPACE_ID":0)"),
                  f.event(esId, 8, R"("PC":260,"BPT_ID":1,"TYPE":"code","PC_SPACE_ID":0,"DONTSTOP":true)"),
                  f.event(esId, 9,
                          R"("PC":264,"BPT_ID":2,"TYPE":"data","PC_SPACE_ID":0,"DONTSTOP":true,)"
                          R"("ACCESS_ADDR":516,"ACCESS_SIZE":8,"ACCESS_RW":"w","ACCESS_DATA":[5,6])"),
                  f.event(esId, 10,
                          R"("PC":268,"BPT_ID":2,"TYPE":"data","PC_SPACE_ID":0,"DONTSTOP":true,)"
                          R"("ACCESS_ADDR":512,"ACCESS_SIZE":1,"ACCESS_RW":"r","ACCESS_DATA":[])"),
                  f.event(esId, 11,
                          R"("PC":272,"BPT_ID":3,"TYPE":"register","PC_SPACE_ID":2,)"
                          R"("RESOURCE_ID":9,"ACCESS_RW":"w","ACCESS_DATA":[17])"),
              }));
}

TEST(BreakpointHits, NoCallbackRunsTheActionAndSendsNoEvent) {
    HitFixture f;
    const uint64_t esId = f.stream();
    const uint64_t bptId = f.setId(
        "{type:'code',address:0,spaceId:0,noCallback:true,action:{action:'eventStream_disable',esId:" +
        id(esId) + "}}");
    // A result of false tells the caller that there is no event to fill in. The action has run all
    // the same, as the stream it disabled shows.
    EXPECT_FALSE(f.breakpoints.beginBreakpointHit(bptId, 1, 0, 0));
    EXPECT_FALSE(f.events.getStream(esId)->enabled);
    EXPECT_TRUE(f.received().empty());
}

TEST(BreakpointHits, AnActionEnablingAStreamRunsBeforeTheEventBegins) {
    HitFixture f;
    const uint64_t first = f.stream();
    // This stream starts out disabled and is enabled only by the breakpoint's action. It gets the
    // event of that same hit only if the action runs before the receiving streams are chosen.
    const uint64_t second = f.stream("disable:true");
    const uint64_t bptId = f.setId(
        "{type:'code',address:0,spaceId:0,action:{action:'eventStream_enable',esId:" + id(second) + "}}");
    f.breakpoints.reportBreakpointHit(bptId, 3, 0, 0);
    const std::string fields = R"("PC":0,"BPT_ID":0,"TYPE":"code","PC_SPACE_ID":0)";
    Events events = f.received();
    // The test makes no demand on which stream is served first, so the events are sorted before
    // comparing.
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (Events{f.event(first, 3, fields), f.event(second, 3, fields)}));
}

TEST(BreakpointHits, AFailedActionDeletesTheBreakpointAndTheHitIsStillReported) {
    HitFixture f;
    const uint64_t esId = f.stream();
    // The action's stream goes after the breakpoint was set.
    const uint64_t gone = f.stream();
    const uint64_t bptId =
        f.setId("{type:'register',rscId:4,action:{action:'eventStream_enable',esId:" + id(gone) + "}}");
    // With the stream destroyed, the action names an unknown esId when the hit comes, although the
    // breakpoint itself was accepted.
    f.events.destroyStream(gone);
    testing::internal::CaptureStdout();
    // This first hit fails in its action and deletes the breakpoint, yet its event is still sent
    // with all its fields, RESOURCE_ID 4 included. The details therefore have to survive the
    // deletion.
    f.breakpoints.reportRegisterBreakpointHit(bptId, 5, 0x40, 0, "r", {});
    // The second hit finds no breakpoint under the id, so it prints a message and sends nothing.
    f.breakpoints.reportBreakpointHit(bptId, 6, 0x40, 0);
    // Flushing moves text still in the stdio buffer into the capture before it is read.
    std::fflush(stdout);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(
        output.find("OpalInstanceBreakpoint::beginBreakpointHit(): breakpoint action 'eventStream_enable' "
                    "failed (E_unknown_event_stream_id), deleting breakpoint\n"),
        std::string::npos)
        << output;
    EXPECT_NE(output.find("OpalInstanceBreakpoint::beginBreakpointHit(): unknown breakpoint id 0\n"),
              std::string::npos)
        << output;
    // The component is told of the deletion as it would be for a client's request, and only once
    // although two hits were reported.
    EXPECT_EQ(f.component.deleteCalls, std::vector<uint64_t>{bptId});
    EXPECT_EQ(f.received(), Events{f.event(esId, 5,
                                           R"("PC":64,"BPT_ID":0,"TYPE":"register","PC_SPACE_ID":0,)"
                                           R"("RESOURCE_ID":4,"ACCESS_RW":"r","ACCESS_DATA":[])")});
}

TEST(BreakpointHits, AFailedActionWhoseBreakpointCannotGoIsDropped) {
    HitFixture f;
    // The refusal names id 0 in advance, which the first breakpoint of a new fixture gets.
    f.component.refusedDeletes = {0};
    // A hit stream has nothing to flush: the action fails.
    const uint64_t bptId = f.setId(
        "{type:'code',address:0,spaceId:0,action:{action:'eventStream_flush',esId:" + id(f.stream()) + "}}");
    testing::internal::CaptureStdout();
    f.breakpoints.reportBreakpointHit(bptId, 1, 0, 0);
    // The breakpoint is still there for this hit, but its action was dropped by the first one and
    // must not run again.
    f.breakpoints.reportBreakpointHit(bptId, 2, 0, 0);
    std::fflush(stdout);
    const std::string output = testing::internal::GetCapturedStdout();
    const std::string dropped =
        "OpalInstanceBreakpoint::beginBreakpointHit(): deleting breakpoint failed "
        "(E_error_deleting_breakpoint), disabling action\n";
    EXPECT_NE(output.find(dropped), std::string::npos) << output;
    // Finding the same position from the front and from the back means that the message occurs
    // exactly once.
    EXPECT_EQ(output.find(dropped), output.rfind(dropped)) << "the action ran once";
    EXPECT_EQ(f.listedIds(), std::vector<uint64_t>{bptId});
}

// Numbers and flags can be range values, with a true DONTSTOP counting as 1. Strings and the data
// array cannot, so for these rangeValueSet stays false.
TEST(BreakpointHits, OnlyNumericFieldsNamedByTheAspectGiveTheRangeValue) {
    const struct {
        const char* aspect;
        bool set;
        uint64_t value;
    } cases[] = {
        {"BPT_ID", true, 2}, {"ACCESS_ADDR", true, 0x204}, {"DONTSTOP", true, 1},
        {"TYPE", false, 0},  {"ACCESS_RW", false, 0},      {"ACCESS_DATA", false, 0},
    };
    for (const auto& c : cases) {
        HitFixture f;
        // Two breakpoints set beforehand give the data breakpoint id 2, which cannot be confused
        // with a zero value or with the 1 of DONTSTOP.
        f.setId("{type:'code',address:0,spaceId:0}");
        f.setId("{type:'code',address:0,spaceId:0}");
        const uint64_t bptId = f.setId("{type:'data',address:0x200,spaceId:0,dontStop:true}");
        EventStream& stream = *f.events.getStream(f.stream());
        // The aspect and ranges are written straight into the stream, bypassing
        // eventStream_setTraceRanges, so each case depends only on how the hit fills in the range
        // value.
        stream.traceRangeAspect = c.aspect;
        stream.traceRanges = {0, ~uint64_t{0}, ~uint64_t{0}};
        f.breakpoints.reportDataBreakpointHit(bptId, 1, 0x10, 0, 0x204, 4, "w", {1});
        EXPECT_EQ(stream.rangeValueSet, c.set) << c.aspect;
        // Without a range value the number in the table is just a filler, so it is not compared.
        if (c.set) {
            EXPECT_EQ(stream.rangeValue, c.value) << c.aspect;
        }
    }
}

// Of the two breakpoints only id 1 lies within the range from 1 to 1, so the hit of id 0 is
// filtered out.
TEST(BreakpointHits, ABreakpointIdOutsideTheTraceRangeSendsNothing) {
    HitFixture f;
    const uint64_t esId = f.stream();
    EXPECT_EQ(
        f.call("eventStream_setTraceRanges", "{esId:" + id(esId) + ",aspect:'BPT_ID',ranges:[1,1,0xFF]}")
            .text,
        "null");
    f.setId("{type:'code',address:0,spaceId:0}");
    f.setId("{type:'code',address:0,spaceId:0}");
    f.breakpoints.reportBreakpointHit(0, 1, 0, 0);
    f.breakpoints.reportBreakpointHit(1, 2, 0, 0);
    const Events events = f.received();
    // This check ends the test on a wrong count, so events[0] is not read from an empty list.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find(R"("BPT_ID":1)"), std::string::npos);
}

// The error returned here is deliberate: the test below shows that a delegate's failure does not
// make the hit stop the simulation after all.
OpalErrorCode countHit(void* hits, const BreakpointHitRecord& hit) {
    static_cast<std::vector<uint64_t>*>(hits)->push_back(hit.bptId);
    return E_error_setting_breakpoint;
}

TEST(BreakpointHits, HandlingAHitStopsSimulationTimeUnlessDontStopOrADelegateDecides) {
    HitFixture f;
    const uint64_t stops = f.setId("{type:'code',address:0,spaceId:0}");
    const uint64_t runsOn = f.setId("{type:'code',address:0,spaceId:0,dontStop:true}");
    // Of the first two hits, only the one without dontStop raises the stop count, from 0 to 1.
    f.breakpoints.handleBreakpointHit({runsOn, 1, 0, 0});
    EXPECT_EQ(f.control.stops, 0);
    f.breakpoints.handleBreakpointHit({stops, 2, 0, 0});
    EXPECT_EQ(f.control.stops, 1);

    std::vector<uint64_t> handled;
    f.breakpoints.setBreakpointHitDelegate(&handled, &countHit);
    // Once a delegate is set, both hits go to it, whatever their dontStop, and the stop count
    // stays at 1.
    f.breakpoints.handleBreakpointHit({stops, 3, 0, 0});
    f.breakpoints.handleBreakpointHit({runsOn, 4, 0, 0});
    EXPECT_EQ(handled, (std::vector<uint64_t>{stops, runsOn}));
    EXPECT_EQ(f.control.stops, 1);

    // Putting the default function back restores the built-in handling, so the next hit raises the
    // count to 2.
    f.breakpoints.setBreakpointHitDelegate(nullptr, &notImplementedDelegate<const BreakpointHitRecord&>);
    f.breakpoints.handleBreakpointHit({stops, 5, 0, 0});
    EXPECT_EQ(f.control.stops, 2) << "the default function counts as no delegate";
}

TEST(BreakpointHits, TheEndOfTheAddOnDisablesItsHitStreams) {
    HitFixture f;
    // This add-on is built without an instance and shares the fixture's events add-on. Its hit
    // source is the second one there, hence evSrcId 1 in the requests below.
    auto second = std::make_unique<OpalInstanceBreakpoint>();
    second->setEventHandler(&f.events);
    std::vector<EventStream*> streams;
    // Two streams are created so that the end of the add-on has to deal with more than the first
    // one in its set.
    for (int i = 0; i < 2; ++i) {
        const Answer answer =
            f.call("eventStream_create", "{evSrcId:1,ecInstId:" + id(f.receiver.getInstId()) + "}");
        ASSERT_EQ(answer.code, E_ok) << answer.text;
        streams.push_back(f.events.getStream(std::stoull(answer.text)));
        EXPECT_TRUE(second->hitStreamSet()->contains(streams.back()));
    }
    // Only the add-on ends here. The streams belong to the events add-on and still exist, so their
    // enabled flags can be read through the pointers kept above.
    second.reset();
    for (EventStream* stream : streams) EXPECT_FALSE(stream->enabled);
}

}  // namespace
