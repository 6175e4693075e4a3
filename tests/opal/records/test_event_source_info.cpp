// Event-source descriptions with their fields and options, and counter modes.

#include <gtest/gtest.h>

#include "opal/records/opal_event_counter_mode.h"
#include "opal/records/opal_event_source_info.h"
#include "record_test_support.h"

namespace opal {
namespace r0main {
namespace {

using namespace testing_support;

// A wrong type inside a nested Object is reported under the outer member, so a field whose size is
// a String gives "fields" and not "size". A missing nested member is reported under its own name,
// such as "type" or "value", however deep it lies.
const ReadCase kSourceReads[] = {
    {"minimal", "{name:'S',fields:[],evSrcId:0}", succeeds()},
    {"missing fields", "{name:'S',evSrcId:0}", unknownMember("fields")},
    {"missing evSrcId", "{name:'S',fields:[]}", unknownMember("evSrcId")},
    {"missing name", "{fields:[],evSrcId:0}", unknownMember("name")},
    {"fields an Object", "{name:'S',fields:{},evSrcId:0}", typeMismatch("fields")},
    {"field size a String", "{name:'S',fields:[{name:'F',type:'uint',size:'8'}],evSrcId:0}",
     typeMismatch("fields")},
    {"field without type", "{name:'S',fields:[{name:'F',size:8}],evSrcId:0}", unknownMember("type")},
    {"field enum without value",
     "{name:'S',fields:[{name:'F',type:'uint',size:1,enums:[{symbol:'A'}]}],evSrcId:0}",
     unknownMember("value")},
    {"field enum description a number",
     "{name:'S',fields:[{name:'F',type:'uint',size:1,enums:[{value:0,description:0}]}],evSrcId:0}",
     typeMismatch("fields")},
    {"counter a String", "{name:'S',fields:[],evSrcId:0,counter:'yes'}", typeMismatch("counter")},
    {"option optional a String", "{name:'S',fields:[],evSrcId:0,options:{o:{type:'Boolean',optional:'no'}}}",
     typeMismatch("options")},
    {"option without type", "{name:'S',fields:[],evSrcId:0,options:{o:{}}}", unknownMember("type")},
};

// Each row is read into a fresh record, so nothing from an earlier row can hide a missing member.
// The helper also checks that the reader ends after the whole Object.
TEST(EventSourceInfoReader, TableOfObjects) {
    expectReadTable<EventSourceInfo>(kSourceReads, readEventSourceInfo);
}

// Reads over a record that is already filled. The description, counter, fields and options are
// absent or empty in the text and must go back to their defaults, or old data would survive a
// second read. The hidden flag, the instance members and the properties must be kept. The text
// also puts evSrcId before name, so the reader may not rely on the order used by the writer.
TEST(EventSourceInfoReader, DefaultsAndLocalMembers) {
    EventSourceInfo start;
    start.description = "old";
    start.counter = true;
    start.addField("OLD", "uint", 4, "");
    start.options["o"].type = "String";
    start.isHidden = true;
    start.instId = 7;
    start.instName = "core";
    start.properties["p"] = OpalValue::fromU64(1);
    const EventSourceInfo info = readFrom("{evSrcId:2,fields:[],name:'S'}", readEventSourceInfo, start);

    // Built from a new record, so a member not set here is expected to have its default value.
    EventSourceInfo expected;
    expected.name = "S";
    expected.evSrcId = 2;
    expected.isHidden = true;
    expected.instId = 7;
    expected.instName = "core";
    expected.properties = start.properties;
    EXPECT_EQ(info, expected);
}

EventSourceInfo fullSource() {
    EventSourceInfo info;
    info.name = "INST";
    info.evSrcId = 3;
    info.description = "Instructions.";
    info.format = "fmt";
    info.counter = true;
    info.hasSideEffects = true;
    info.addField("PC", "uint", 8, "Program counter.");
    // The reference is used before another field is added, as a later append could move the
    // elements it refers to.
    EventFieldInfo& mode = info.addField("MODE", "uint", 1, "");
    // One element has no description and the other no symbol, so the writer's omission of either
    // empty text is covered.
    mode.enums.push_back({OpalValue::fromU64(0), "USR", ""});
    mode.enums.push_back({OpalValue::fromU64(1), "", "supervisor"});
    FunctionArgInfo size;
    size.type = "NumberU64";
    size.description = "Buffer size.";
    size.optional = true;
    size.defval = OpalValue::fromU64(0);
    FunctionArgInfo bytes;
    bytes.type = "Boolean";
    bytes.enums.push_back({OpalValue::fromBool(true), "ON", ""});
    bytes.defval = OpalValue::fromBool(false);
    // useByteArray is inserted first, yet the expected words list bufferSize first: the options
    // come out in key order, not in order of insertion.
    info.options["useByteArray"] = bytes;
    info.options["bufferSize"] = size;
    return info;
}

// A record with little more than a name still writes an empty fields Array and the default
// evSrcId, all ones. Empty texts and false flags are left out, and isHidden is not written even
// when set.
TEST(EventSourceInfoWriter, MemberOrderAndConditions) {
    EventSourceInfo bare;
    bare.name = "S";
    bare.isHidden = true;
    EXPECT_EQ(written([&](OpalWordJsonWriter& w) { writeEventSourceInfo(w, bare); }),
              wordsOf("{name:'S',fields:[],evSrcId:0xFFFFFFFFFFFFFFFF}"));
    // A defval is written even if it is 0 or false, so presence depends on whether a value was set
    // and not on what it is. The optional flag appears for bufferSize alone, because useByteArray
    // leaves it false.
    EXPECT_EQ(
        written([](OpalWordJsonWriter& w) { writeEventSourceInfo(w, fullSource()); }),
        wordsOf("{name:'INST',fields:[{name:'PC',type:'uint',size:8,description:'Program counter.'},"
                "{name:'MODE',type:'uint',size:1,enums:[{value:0,symbol:'USR'},{value:1,description:'"
                "supervisor'}]}],"
                "evSrcId:3,description:'Instructions.',format:'fmt',counter:true,hasSideEffects:true,"
                "options:{bufferSize:{type:'NumberU64',description:'Buffer size.',optional:true,defval:0},"
                "useByteArray:{type:'Boolean',enums:[{value:true,symbol:'ON'}],defval:false}}}"));
}

// Works as a comparison of whole records because fullSource sets none of the local members. A
// hidden flag, for instance, would not be written and the result would differ.
TEST(EventSourceInfoWriter, RoundTrip) {
    const EventSourceInfo info = fullSource();
    const std::vector<uint64_t> words =
        written([&](OpalWordJsonWriter& w) { writeEventSourceInfo(w, info); });
    EventSourceInfo back;
    OpalWordJsonReader reader(words.data(), words.data() + words.size());
    readEventSourceInfo(reader, back);
    EXPECT_EQ(back, info);
}

TEST(EventSourceInfo, AddFieldAppendsAFieldWithoutEnums) {
    EventSourceInfo info;
    info.addField("A", "uint", 4, "first");
    // The returned reference is the new element itself: the enum added through it must show up in
    // fields[1], while fields[0] stays without enums.
    EventFieldInfo& b = info.addField("B", "string", 0, "");
    b.enums.push_back({OpalValue::fromU64(1), "ONE", ""});
    ASSERT_EQ(info.fields.size(), 2u);
    EXPECT_EQ(info.fields[0].name, "A");
    EXPECT_EQ(info.fields[0].description, "first");
    EXPECT_TRUE(info.fields[0].enums.empty());
    EXPECT_EQ(info.fields[1].type, "string");
    EXPECT_EQ(info.fields[1].enums.size(), 1u);
}

TEST(EventCounterModeCodec, WritesOnlySetFlags) {
    // An empty Object is two words, the header with its length and the member count 0.
    const std::vector<uint64_t> empty = {wordjson::kObjectHeader + 2, 0};
    EXPECT_EQ(written([](OpalWordJsonWriter& w) { writeEventCounterMode(w, EventCounterMode()); }), empty);

    EventCounterMode stopSim;
    stopSim.overflowStopSim = true;
    const OpalPreEncodedKey key("overflowStopSim");
    // The 15 letters of the key take two words, so the Object has 2 + 2 + 1 = 5 words: header and
    // count, the key, and the value true.
    const std::vector<uint64_t> golden = {wordjson::kObjectHeader + 5, 1, key.word(0), key.word(1),
                                          wordjson::kTrue};
    EXPECT_EQ(written([&](OpalWordJsonWriter& w) { writeEventCounterMode(w, stopSim); }), golden);

    const EventCounterMode all{true, true, true, true, true};
    EXPECT_EQ(
        written([&](OpalWordJsonWriter& w) { writeEventCounterMode(w, all); }),
        wordsOf("{overflowReload:true,overflowDisableTrace:true,overflowStopSim:true,overflowTrace:true,"
                "nonOverflowTrace:true}"));
}

// Starting from a record with all flags set shows that an absent flag is turned off and does not
// keep its former value.
TEST(EventCounterModeCodec, ReadsAbsentFlagsAsFalse) {
    const EventCounterMode all{true, true, true, true, true};
    EventCounterMode expected;
    expected.overflowTrace = true;
    EXPECT_EQ(readFrom("{overflowTrace:true}", readEventCounterMode, all), expected);
    // The five-member form reads the same as the one that leaves false out.
    EXPECT_EQ(
        readFrom("{overflowReload:false,overflowDisableTrace:false,overflowStopSim:false,overflowTrace:true,"
                 "nonOverflowTrace:0}",
                 readEventCounterMode, all),
        expected);
    // The number 0 was accepted as false above, but 2 is not taken for true: it is a type mismatch
    // that names the member.
    EventCounterMode mode;
    expectReadOutcome(
        wordsOf("{overflowReload:2}"), [&](OpalWordJsonReader& r) { readEventCounterMode(r, mode); },
        typeMismatch("overflowReload"));
}

}  // namespace
}  // namespace r0main
}  // namespace opal
