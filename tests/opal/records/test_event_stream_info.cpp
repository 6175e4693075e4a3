// Event-stream settings: reader defaults, writer conditions, round trips.

#include <gtest/gtest.h>

#include "opal/records/opal_event_stream_info.h"
#include "record_test_support.h"

namespace opal {
namespace r0main {
namespace {

using namespace testing_support;

// Checks the event-stream record in both directions. The reader is run on short texts turned into
// words, and the writer's words are compared with the words of an expected text, so member order
// counts as well as content. This table goes to expectReadTable, where a row passes only with the
// outcome it names. A wrong type inside a nested value is reported under the outer member: a
// String in counterMode.overflowTrace gives a mismatch on "counterMode". The later tests cover
// what the table can't show, namely defaults, presence flags and values that don't survive a round
// trip.
const ReadCase kStreamReads[] = {
    {"minimal", "{sInstId:2}", succeeds()},
    {"missing sInstId", "{evSrcId:1}", unknownMember("sInstId")},
    {"fields a String", "{sInstId:2,fields:'PC'}", typeMismatch("fields")},
    {"field a number", "{sInstId:2,fields:['PC',1]}", typeMismatch("fields")},
    {"options an Array", "{sInstId:2,options:[]}", typeMismatch("options")},
    {"counterMode an Array", "{sInstId:2,counterMode:[]}", typeMismatch("counterMode")},
    {"counterMode flag a String", "{sInstId:2,counterMode:{overflowTrace:'x'}}", typeMismatch("counterMode")},
    {"esId a String", "{sInstId:2,esId:'x'}", typeMismatch("esId")},
    {"stop a String", "{sInstId:2,stop:'x'}", typeMismatch("stop")},
};

TEST(EventStreamInfoReader, TableOfObjects) {
    expectReadTable<EventStreamInfo>(kStreamReads, readEventStreamInfo);
}

// The record starts out full of old values, so a reader that merely skipped absent members would
// leave them behind and fail the comparison.
TEST(EventStreamInfoReader, AbsentMembersGetTheRecordDefaults) {
    EventStreamInfo start;
    start.evSrcId = 1;
    start.fields = {"PC"};
    start.hasFields = true;
    start.esId = 4;
    start.ecInstId = 5;
    start.startVal = 6;
    start.counterMode.overflowReload = true;
    start.hasCounterMode = true;
    start.evSrcInfo.name = "kept";
    const EventStreamInfo info = readFrom("{sInstId:2}", readEventStreamInfo, start);

    EventStreamInfo expected;
    expected.instId = 2;
    // evSrcInfo is the exception to the reset: the reader leaves it as the caller had it, and the
    // writer never puts it out.
    expected.evSrcInfo.name = "kept";
    EXPECT_EQ(info, expected);
    // Absent ids stay "not given": neither the global instance nor stream 0.
    EXPECT_EQ(info.ecInstId, kAllOnesWord);
    EXPECT_EQ(info.esId, kAllOnesWord);
    EXPECT_EQ(info.startVal, 0u);
}

// Both esId and ecInstId are 0 here, a real id that has to be written, since only all ones means
// "not given". evSrcInfo stays at its default because it would be lost on the way through the
// words.
EventStreamInfo fullStream() {
    EventStreamInfo info;
    info.instId = 2;
    info.evSrcId = 3;
    info.evSrcName = "INST";
    info.fields = {"PC", "DISASS"};
    info.hasFields = true;
    // Added as b, then a; the expected text has a first, so the order of insertion must not show.
    info.options["b"] = OpalValue::fromU64(1);
    info.options["a"] = OpalValue::fromString("x");
    info.esId = 0;
    info.disable = info.counter = info.stop = info.syncEc = true;
    info.counterMode.overflowTrace = true;
    info.hasCounterMode = true;
    info.ecFunc = "ec_trace";
    info.ecInstId = 0;
    info.startVal = 16;
    return info;
}

TEST(EventStreamInfoWriter, MemberOrderAndConditions) {
    EventStreamInfo bare;
    bare.instId = 2;
    bare.evSrcInfo.name = "never written";
    EventStreamInfo emptyFields = bare;
    // The presence flags decide, not the contents: an empty list is written as fields:[] and a
    // counter mode without flags as counterMode:{}.
    emptyFields.hasFields = true;
    emptyFields.hasCounterMode = true;
    EventStreamInfo noStart = bare;
    // All ones is the one start value that is left out; the default 0 is written as startVal:0.
    noStart.startVal = kAllOnesWord;
    const struct {
        const char* label;
        EventStreamInfo info;
        const char* json;
    } cases[] = {
        {"defaults", bare, "{sInstId:2,startVal:0}"},
        {"empty field list and counter mode", emptyFields, "{sInstId:2,fields:[],counterMode:{},startVal:0}"},
        {"start value all ones", noStart, "{sInstId:2}"},
        {"every member", fullStream(),
         "{sInstId:2,evSrcId:3,evSrcName:'INST',fields:['PC','DISASS'],options:{a:'x',b:1},disable:true,"
         "counter:true,"
         "counterMode:{overflowTrace:true},ecFunc:'ec_trace',ecInstId:0,startVal:16,stop:true,syncEc:true,"
         "esId:0}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(written([&](OpalWordJsonWriter& w) { writeEventStreamInfo(w, c.info); }), wordsOf(c.json));
    }
}

TEST(EventStreamInfoWriter, RoundTripKeepsIdsAndFieldPresence) {
    EventStreamInfo bare;
    bare.instId = 9;
    EventStreamInfo emptyFields = bare;
    emptyFields.hasFields = true;
    for (const EventStreamInfo& info : {bare, emptyFields, fullStream()}) {
        const std::vector<uint64_t> words =
            written([&](OpalWordJsonWriter& w) { writeEventStreamInfo(w, info); });
        EventStreamInfo back;
        // For the bare record these three members are not in the words, so 77 must give way to the
        // defaults for the comparison to hold.
        back.evSrcId = back.esId = back.ecInstId = 77;
        OpalWordJsonReader reader(words.data(), words.data() + words.size());
        readEventStreamInfo(reader, back);
        EXPECT_EQ(back, info);
    }
}

// The one value here that doesn't come back: all ones is not written, and the reader gives an
// absent startVal its default of 0.
TEST(EventStreamInfoWriter, StartValueAllOnesComesBackAsZero) {
    EventStreamInfo info;
    info.instId = 1;
    info.startVal = kAllOnesWord;
    const std::vector<uint64_t> words =
        written([&](OpalWordJsonWriter& w) { writeEventStreamInfo(w, info); });
    EventStreamInfo back;
    OpalWordJsonReader reader(words.data(), words.data() + words.size());
    readEventStreamInfo(reader, back);
    EXPECT_EQ(back.startVal, 0u);
}

}  // namespace
}  // namespace r0main
}  // namespace opal
