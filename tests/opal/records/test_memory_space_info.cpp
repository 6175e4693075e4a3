// Memory-space descriptions, attribute maps and resource read results.

#include <gtest/gtest.h>

#include "opal/records/opal_memory_space_info.h"
#include "opal/records/opal_resource_read_result.h"
#include "record_test_support.h"

namespace opal {
namespace r0main {
namespace {

using namespace testing_support;

// Checks memory-space descriptions and resource read results, each read from words, written to
// words and compared as whole records. This helper gives a record with just the two mandatory
// members set, so the other members keep their defaults and a comparison with it also proves those
// defaults. Attributes are argument descriptions stored by name and follow the same rules for what
// is left out. The tests on old content start from a filled record, since a reader has to replace
// what it finds there.
MemorySpaceInfo space(uint64_t spaceId, const char* name) {
    MemorySpaceInfo info;
    info.spaceId = spaceId;
    info.name = name;
    return info;
}

// In an attribute, a missing member is reported by its own name, such as "type" or "value", while
// a wrong type at any depth is reported as "attrib".
const ReadCase kMemorySpaceReads[] = {
    {"minimal", "{spaceId:0,name:'M'}", succeeds()},
    {"missing spaceId", "{name:'M'}", unknownMember("spaceId")},
    {"missing name", "{spaceId:0}", unknownMember("name")},
    {"maxAddr a String", "{spaceId:0,name:'M',maxAddr:'x'}", typeMismatch("maxAddr")},
    {"attrib an Array", "{spaceId:0,name:'M',attrib:[]}", typeMismatch("attrib")},
    {"attribute without type", "{spaceId:0,name:'M',attrib:{a:{description:'d'}}}", unknownMember("type")},
    {"attribute enum symbol a number",
     "{spaceId:0,name:'M',attrib:{a:{type:'Boolean',enums:[{value:1,symbol:1}]}}}", typeMismatch("attrib")},
    {"attribute enum without value", "{spaceId:0,name:'M',attrib:{a:{type:'Boolean',enums:[{}]}}}",
     unknownMember("value")},
    {"attribDefaults an Array", "{spaceId:0,name:'M',attribDefaults:[]}", typeMismatch("attribDefaults")},
};

TEST(MemorySpaceInfoReader, TableOfObjects) {
    expectReadTable<MemorySpaceInfo>(kMemorySpaceReads, readMemorySpaceInfo);
}

TEST(MemorySpaceInfoReader, AbsentMembersGetDefaults) {
    MemorySpaceInfo start;
    start.minAddr = 5;
    start.maxAddr = 6;
    // An old attribute has to go even though the text has no attrib member.
    start.attrib["x"].type = "String";
    EXPECT_EQ(readFrom("{name:'M',spaceId:3}", readMemorySpaceInfo, start), space(3, "M"));
}

TEST(MemorySpaceInfoReader, DuplicateAttributeKeepsTheSecond) {
    const MemorySpaceInfo info =
        readFrom("{spaceId:0,name:'M',attrib:{a:{type:'NumberU64'},a:{type:'Boolean',optional:true}}}",
                 readMemorySpaceInfo);
    ASSERT_EQ(info.attrib.size(), 1u);
    // The second description replaces the first one completely, and the map still has one entry
    // for the name.
    EXPECT_EQ(info.attrib.at("a").type, "Boolean");
    EXPECT_TRUE(info.attrib.at("a").optional);
}

TEST(MemorySpaceInfoWriter, MemberOrderAndRoundTrip) {
    MemorySpaceInfo low = space(1, "Data");
    // Only minAddr differs from its default, so it is written alone: the text has minAddr:0x1000
    // and no maxAddr.
    low.minAddr = 0x1000;
    FunctionArgInfo secure;
    secure.type = "Boolean";
    // False is a value in its own right and is written as defval:false; the attribute priv has no
    // default value and gets no defval.
    secure.defval = OpalValue::fromBool(false);
    MemorySpaceInfo full = space(2, "Bus");
    full.description = "d";
    full.minAddr = 1;
    full.maxAddr = 0xFFFF;
    full.canonicalMsn = 4;
    full.endianness = "little";
    // secure is added before priv, yet the expected text lists priv first.
    full.attrib["secure"] = secure;
    full.attrib["priv"].type = "Boolean";
    full.attribDefaults["secure"] = OpalValue::fromBool(true);
    full.supportedByteWidths = 0xF;
    struct Case {
        MemorySpaceInfo info;
        const char* json;
    };
    const Case cases[] = {
        {space(0, ""), "{spaceId:0,name:''}"},
        {low, "{spaceId:1,name:'Data',minAddr:0x1000}"},
        {full,
         "{spaceId:2,name:'Bus',description:'d',minAddr:1,maxAddr:0xFFFF,canonicalMsn:4,endianness:'little',"
         "attrib:{priv:{type:'Boolean'},secure:{type:'Boolean',defval:false}},attribDefaults:{secure:true},"
         "supportedByteWidths:15}"},
    };
    // The words are compared first, which pins down the member order; reading them into a new
    // record then shows that the members left out come back as their defaults.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const std::vector<uint64_t> words =
            written([&](OpalWordJsonWriter& w) { writeMemorySpaceInfo(w, c.info); });
        EXPECT_EQ(words, wordsOf(c.json));
        MemorySpaceInfo back;
        OpalWordJsonReader reader(words.data(), words.data() + words.size());
        readMemorySpaceInfo(reader, back);
        EXPECT_EQ(back, c.info);
    }
}

TEST(ResourceReadResultCodec, ReadsWritesAndChecksTypes) {
    const ReadCase reads[] = {
        {"data only", "{data:[1,2]}", succeeds()},
        {"missing data", "{strings:['a']}", unknownMember("data")},
        {"string not a String", "{data:[],strings:[1]}", typeMismatch("strings")},
        {"error a String", "{data:[],error:'e'}", typeMismatch("error")},
    };
    expectReadTable<ResourceReadResult>(reads, readResourceReadResult);

    // "data" is written even when empty, as an empty U64Array.
    const std::vector<uint64_t> emptyResult = {wordjson::kObjectHeader + 4, 1,
                                               OpalPreEncodedKey("data").word(0), wordjson::kU64ArrayHeader};
    // The object takes four words, the number added to its header: the header itself, the member
    // count 1, one word for the key "data" and the header of the empty array. The reader refuses a
    // result without data, so the member can't be dropped.
    EXPECT_EQ(written([](OpalWordJsonWriter& w) { writeResourceReadResult(w, ResourceReadResult()); }),
              emptyResult);

    // The values stand in the order data, strings, undefinedBits, error. The empty second string
    // must be kept, as its place in the list counts.
    const ResourceReadResult full{{1, 2}, {"a", ""}, {0, 1}, {5, 0xE101}};
    const char* fullJson = "{data:[1,2],strings:['a',''],undefinedBits:[0,1],error:[5,0xE101]}";
    EXPECT_EQ(written([&](OpalWordJsonWriter& w) { writeResourceReadResult(w, full); }), wordsOf(fullJson));
    const ResourceReadResult start{{9}, {"old"}, {9}, {9}};
    // Every list of the start record holds an old entry, so a reader that appended would give data
    // as 9, 1, 2.
    EXPECT_EQ(readFrom(fullJson, readResourceReadResult, start), full);
    // Lists that are absent from the text are emptied, not left as they were.
    EXPECT_EQ(readFrom("{data:[]}", readResourceReadResult, start), ResourceReadResult());
}

}  // namespace
}  // namespace r0main
}  // namespace opal
