// Resource descriptions: the reader's table of Objects, the writers' member
// order and conditions, and round trips.

#include <gtest/gtest.h>

#include "opal/records/opal_resource_info.h"
#include "record_test_support.h"

namespace opal {
namespace r0main {
namespace {

using namespace testing_support;

// Checks that ResourceInfo records survive the way into word JSON and back. A table of relaxed
// JSON texts feeds readResourceInfo and states for each whether it is accepted or which member the
// error names. Further tests look at what the reader resets, what it keeps and how far it gets
// before a throw. resourceWrites() pairs records with the text whose words they must produce, and
// both the writer test and the round trip walk that list, so a new row there is checked in both
// directions.
const ReadCase kResourceReads[] = {
    {"minimal", "{name:'R',cname:'R',bitWidth:8}", succeeds()},
    {"members in any order", "{bitWidth:8,rwMode:'rw',cname:'R',rscId:4,name:'R'}", succeeds()},
    {"unknown members ignored", "{name:'R',cname:'R',bitWidth:8,extra:[1,2]}", succeeds()},
    {"missing name", "{cname:'R',bitWidth:8}", unknownMember("name")},
    {"missing cname", "{name:'R',bitWidth:8}", unknownMember("cname")},
    {"missing bitWidth", "{name:'R',cname:'R'}", unknownMember("bitWidth")},
    {"bitWidth a String", "{name:'R',cname:'R',bitWidth:'8'}", typeMismatch("bitWidth")},
    {"name a number", "{name:1,cname:'R',bitWidth:8}", typeMismatch("name")},
    {"rscId a String", "{rscId:'1',name:'R',cname:'R',bitWidth:8}", typeMismatch("rscId")},
    {"enums no Array", "{name:'R',cname:'R',bitWidth:8,enums:{}}", typeMismatch("enums")},
    {"enum symbol a number", "{name:'R',cname:'R',bitWidth:8,enums:[{value:1,symbol:2}]}",
     typeMismatch("enums")},
    {"enum without value", "{name:'R',cname:'R',bitWidth:8,enums:[{symbol:'A'}]}", unknownMember("value")},
    {"tags an Array", "{name:'R',cname:'R',bitWidth:8,tags:[true]}", typeMismatch("tags")},
    {"registerInfo a number", "{name:'R',cname:'R',bitWidth:8,registerInfo:1}", typeMismatch("registerInfo")},
    {"writeMask a String", "{name:'R',cname:'R',bitWidth:8,registerInfo:{writeMask:'x'}}",
     typeMismatch("registerInfo")},
    {"lsbOffset negative", "{name:'R',cname:'R',bitWidth:8,registerInfo:{lsbOffset:-1}}",
     typeMismatch("registerInfo")},
    {"initOnly a String", "{name:'R',cname:'R',bitWidth:8,parameterInfo:{initOnly:'yes'}}",
     typeMismatch("parameterInfo")},
    {"min of Strings", "{name:'R',cname:'R',bitWidth:8,parameterInfo:{min:['a']}}",
     typeMismatch("parameterInfo")},
};

// A wrong type inside a nested member is reported under the outer member: a number as an enum's
// symbol gives typeMismatch("enums"), and lsbOffset:-1 gives typeMismatch("registerInfo"). A
// missing nested member is reported by its own name instead, so an enum without value gives
// unknownMember("value").
TEST(ResourceInfoReader, TableOfObjects) {
    expectReadTable<ResourceInfo>(kResourceReads, readResourceInfo);
}

// The reader is handed a record with leftovers in it, and the result must equal a fresh record
// with just three members set. A member that the Object lacks is therefore reset to its default,
// which matters when one record is used for several reads.
TEST(ResourceInfoReader, MinimalObjectGivesDefaults) {
    ResourceInfo start;
    start.rscId = 5;
    start.description = "old";
    start.enums.resize(2);
    start.tags["t"] = OpalValue::fromBool(true);
    start.hasParameterInfo = start.hasRegisterInfo = true;
    start.parameterInfo.initOnly = true;
    start.registerInfo.lsbOffset = 3;
    const ResourceInfo info = readFrom("{name:'R',cname:'r',bitWidth:8}", readResourceInfo, start);

    ResourceInfo expected;
    expected.name = "R";
    expected.cname = "r";
    expected.bitWidth = 8;
    EXPECT_EQ(info, expected);
}

// A member given as 0 has to be told apart from an absent one: canonicalRn:0 must set
// hasCanonicalRn, and parentRscId:0 must be kept as the id 0.
TEST(ResourceInfoReader, EveryMemberRead) {
    const ResourceInfo info = readFrom(
        "{rscId:1,name:'F',cname:'f',description:'d',format:'%x',bitWidth:65,type:'numericSigned',"
        "enums:[{value:0,symbol:'OFF',description:'off'},{value:'x'}],rwMode:'r',subRscId:2,tags:{b:1,a:true}"
        ","
        "parentRscId:0,parameterInfo:{defaultData:[1,2],defaultString:'s',min:[0],max:[9],initOnly:true,"
        "topology:true},"
        "registerInfo:{canonicalRn:0,lsbOffset:4,writeMask:[255],resetData:[7],resetString:'z',addressOffset:"
        "16}}",
        readResourceInfo);
    EXPECT_EQ(info.rscId, 1u);
    EXPECT_EQ(info.format, "%x");
    EXPECT_EQ(info.bitWidth, 65u);
    ASSERT_EQ(info.enums.size(), 2u);
    EXPECT_EQ(info.enums[0].symbol, "OFF");
    EXPECT_EQ(info.enums[0].description, "off");
    EXPECT_EQ(info.enums[1].value.getAsString(), "x");
    EXPECT_EQ(info.enums[1].symbol, "");
    EXPECT_EQ(info.subRscId, 2u);
    ASSERT_EQ(info.tags.size(), 2u);
    // tags is ordered by key, so a comes first although the text has b before it.
    EXPECT_EQ(info.tags.begin()->first, "a");
    EXPECT_EQ(info.parentRscId, 0u);
    ASSERT_TRUE(info.hasParameterInfo);
    EXPECT_EQ(info.parameterInfo.defaultData, (std::vector<uint64_t>{1, 2}));
    EXPECT_EQ(info.parameterInfo.defaultString, "s");
    EXPECT_TRUE(info.parameterInfo.initOnly && info.parameterInfo.topology);
    ASSERT_TRUE(info.hasRegisterInfo);
    EXPECT_TRUE(info.registerInfo.hasCanonicalRn);
    EXPECT_EQ(info.registerInfo.canonicalRn, 0u);
    EXPECT_EQ(info.registerInfo.lsbOffset, 4u);
    EXPECT_EQ(info.registerInfo.writeMask, std::vector<uint64_t>{255});
    EXPECT_EQ(info.registerInfo.resetString, "z");
    EXPECT_TRUE(info.registerInfo.hasAddressOffset);
    EXPECT_EQ(info.registerInfo.addressOffset, 16u);
}

// Members are read in the reader's own order and not in that of the words. type stands first in
// the text but is read after bitWidth, so the throw at bitWidth leaves its old value, while
// description and name, on either side of the fault in the text, are already replaced. A caller
// must not take the record as unchanged after a throw. The lookup names, groupName and isHidden
// are not touched.
TEST(ResourceInfoReader, KeepsLocalMembersAndIsPartlyFilledAfterAThrow) {
    ResourceInfo info;
    info.lookupName = "G.R";
    info.lookupCname = "G_R";
    info.groupName = "G";
    info.isHidden = true;
    info.type = "kept";
    const std::vector<uint64_t> words =
        wordsOf("{type:'noValue',description:'new',bitWidth:'x',cname:'c',name:'n'}");
    expectReadOutcome(
        words, [&](OpalWordJsonReader& r) { readResourceInfo(r, info); }, typeMismatch("bitWidth"));
    // Read before the fault: rscId, name, cname, description, format.
    EXPECT_EQ(info.name, "n");
    EXPECT_EQ(info.description, "new");
    EXPECT_EQ(info.type, "kept");
    EXPECT_EQ(info.lookupName, "G.R");
    EXPECT_EQ(info.lookupCname, "G_R");
    EXPECT_EQ(info.groupName, "G");
    EXPECT_TRUE(info.isHidden);
}

// Sets neither hasRegisterInfo nor hasParameterInfo, so a case has to switch on the nested Object
// it wants written.
ResourceInfo registerNamed(const char* name, uint64_t rscId) {
    ResourceInfo info;
    info.rscId = rscId;
    info.name = info.cname = name;
    info.bitWidth = 32;
    return info;
}

struct WriteCase {
    const char* label;
    ResourceInfo info;
    const char* json;
};

std::vector<WriteCase> resourceWrites() {
    std::vector<WriteCase> cases;
    ResourceInfo plainRegister = registerNamed("R", 3);
    plainRegister.hasRegisterInfo = true;
    cases.push_back(
        {"plain register", plainRegister, "{rscId:3,name:'R',cname:'R',bitWidth:32,registerInfo:{}}"});

    // An id of all ones means no id. It is left out here because the record has parameterInfo; the
    // next case has none and writes the same id as 0xFFFFFFFFFFFFFFFF.
    ResourceInfo parameterWithoutId = registerNamed("P", kAllOnesWord);
    parameterWithoutId.hasParameterInfo = true;
    cases.push_back(
        {"parameter without id", parameterWithoutId, "{name:'P',cname:'P',bitWidth:32,parameterInfo:{}}"});

    cases.push_back({"register without id", registerNamed("R", kAllOnesWord),
                     "{rscId:0xFFFFFFFFFFFFFFFF,name:'R',cname:'R',bitWidth:32}"});

    // cname is written even when empty, unlike description or format; the reader refuses an Object
    // without it.
    ResourceInfo emptyCname = registerNamed("R", 0);
    emptyCname.cname.clear();
    cases.push_back({"empty cname", emptyCname, "{rscId:0,name:'R',cname:'',bitWidth:32}"});

    // Both zeros are real values, so the parent id 0 and the bit offset 0 must appear, whereas the
    // plain register above has neither member set and writes neither.
    ResourceInfo field = registerNamed("F", 1);
    field.parentRscId = 0;
    field.hasRegisterInfo = true;
    field.registerInfo.lsbOffset = 0;
    cases.push_back({"field at bit 0", field,
                     "{rscId:1,name:'F',cname:'F',bitWidth:32,parentRscId:0,registerInfo:{lsbOffset:0}}"});

    ResourceInfo full = registerNamed("R", 2);
    full.description = "d";
    full.format = "f";
    full.type = "numericSigned";
    // The empty symbol and description are dropped, so this enum becomes {value:1}.
    full.enums.push_back({OpalValue::fromU64(1), "", ""});
    full.enums.push_back({OpalValue::fromU64(2), "TWO", "two"});
    full.rwMode = "rw";
    full.subRscId = 7;
    full.tags["zeta"] = OpalValue::fromBool(true);
    full.tags["alpha"] = OpalValue::fromBool(true);
    full.parentRscId = 1;
    full.hasParameterInfo = true;
    full.parameterInfo = {{1}, "ds", {0}, {5}, true, true};
    full.hasRegisterInfo = true;
    // canonicalRn and addressOffset have flags of their own: their 0 is written because the flag
    // is set.
    full.registerInfo.canonicalRn = 0;
    full.registerInfo.hasCanonicalRn = true;
    full.registerInfo.lsbOffset = 4;
    full.registerInfo.writeMask = {0xF0};
    full.registerInfo.resetData = {1};
    full.registerInfo.resetString = "rs";
    full.registerInfo.hasAddressOffset = true;
    full.registerInfo.addressOffset = 0;
    full.isHidden = true;
    full.lookupName = "never";
    full.groupName = "written";
    cases.push_back(
        {"every member", full,
         "{rscId:2,name:'R',cname:'R',description:'d',format:'f',bitWidth:32,type:'numericSigned',"
         "enums:[{value:1},{value:2,symbol:'TWO',description:'two'}],rwMode:'rw',subRscId:7,"
         "tags:{alpha:true,zeta:true},parentRscId:1,"
         "parameterInfo:{defaultData:[1],defaultString:'ds',min:[0],max:[5],initOnly:true,topology:true},"
         "registerInfo:{canonicalRn:0,lsbOffset:4,writeMask:[0xF0],resetData:[1],resetString:'rs',"
         "addressOffset:0}}"});
    return cases;
}

TEST(ResourceInfoWriter, MemberOrderAndConditions) {
    for (const WriteCase& c : resourceWrites()) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(written([&](OpalWordJsonWriter& w) { writeResourceInfo(w, c.info); }), wordsOf(c.json));
    }
}

TEST(ResourceInfoWriter, RoundTripKeepsEveryTravellingMember) {
    for (const WriteCase& c : resourceWrites()) {
        SCOPED_TRACE(c.label);
        const std::vector<uint64_t> words =
            written([&](OpalWordJsonWriter& w) { writeResourceInfo(w, c.info); });
        ResourceInfo back;
        // The words do not carry these four members and the reader leaves them alone, so they are
        // set beforehand to let the whole records be compared.
        back.isHidden = c.info.isHidden;
        back.lookupName = c.info.lookupName;
        back.lookupCname = c.info.lookupCname;
        back.groupName = c.info.groupName;
        OpalWordJsonReader reader(words.data(), words.data() + words.size());
        readResourceInfo(reader, back);
        // For the parameter without id, the rscId that was left out must come back as
        // kAllOnesWord.
        EXPECT_EQ(back, c.info);
    }
}

TEST(ResourceInfoWriter, ObjectReadBackIsWrittenAsItCame) {
    // The Object a remote instance sends, read into the one record and written
    // again by the same side's writer, gives the same words.
    const char* json =
        "{rscId:9,name:'CTRL',cname:'CTRL',bitWidth:32,rwMode:'rw',tags:{sys:true},"
        "registerInfo:{canonicalRn:3,resetData:[0]}}";
    // The text already has its members in the writer's order; another order would read the same
    // but give other words. resetData:[0] is written again because the list has an element, even
    // though that element is 0.
    const ResourceInfo info = readFrom(json, readResourceInfo);
    EXPECT_EQ(written([&](OpalWordJsonWriter& w) { writeResourceInfo(w, info); }), wordsOf(json));
}

}  // namespace
}  // namespace r0main
}  // namespace opal
