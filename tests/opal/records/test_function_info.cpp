// Argument descriptions, function descriptions and instance records.

#include <gtest/gtest.h>

#include "opal/records/opal_function_info.h"
#include "opal/records/opal_instance_info.h"
#include "record_test_support.h"

namespace opal {
namespace r0main {
namespace {

using namespace testing_support;

// Checks the records that describe functions, their arguments and instances, on the way from words
// to record and back to words. Readers fill a record that may hold old content, and the tests
// compare the result with a default record plus the members given. Writers drop members that the
// reader would restore as defaults, but keep the ones whose absence the reader refuses. Function
// descriptions contain argument descriptions, so the argument rules tested first also apply inside
// args and retval. What changes there is the name in a type error, which becomes the function's.
const ReadCase kArgReads[] = {
    {"type only", "{type:'NumberU64'}", succeeds()},
    {"missing type", "{description:'d'}", unknownMember("type")},
    {"enums an Object", "{type:'String',enums:{}}", typeMismatch("enums")},
    {"enum without value", "{type:'String',enums:[{symbol:'A'}]}", unknownMember("value")},
    {"optional a String", "{type:'String',optional:'yes'}", typeMismatch("optional")},
};

TEST(FunctionArgInfoReader, TableOfObjects) {
    expectReadTable<FunctionArgInfo>(kArgReads, readFunctionArgInfo);
}

TEST(FunctionArgInfoReader, TypeOnlyGivesDefaults) {
    FunctionArgInfo start;
    start.description = "old";
    // Three old entries must disappear altogether, as the text has no enums to overwrite them
    // with.
    start.enums.resize(3);
    start.optional = true;
    start.defval = OpalValue::fromU64(4);
    FunctionArgInfo expected;
    expected.type = "NumberU64";
    EXPECT_EQ(readFrom("{type:'NumberU64'}", readFunctionArgInfo, start), expected);
}

// Each record must give the expected words and then read back as an equal record, so nothing left
// out may carry information. The type is written even when empty, because the reader refuses a
// description without one.
TEST(FunctionArgInfoWriter, LeavesOutWhatReadsBackAsDefault) {
    FunctionArgInfo zero;
    zero.type = "NumberU64";
    // A default value of 0 is still a value: it is written as defval:0, unlike a record with no
    // default value, which gets no defval member.
    zero.defval = OpalValue::fromU64(0);
    FunctionArgInfo full;
    full.type = "String";
    full.description = "d";
    full.enums.push_back({OpalValue::fromString("a"), "A", "first"});
    full.optional = true;
    full.defval = OpalValue::fromString("a");
    const struct {
        FunctionArgInfo info;
        const char* json;
    } cases[] = {
        {FunctionArgInfo(), "{type:''}"},
        {zero, "{type:'NumberU64',defval:0}"},
        {full,
         "{type:'String',description:'d',enums:[{value:'a',symbol:'A',description:'first'}],optional:true,"
         "defval:'a'}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const std::vector<uint64_t> words =
            written([&](OpalWordJsonWriter& w) { encodeFunctionArgInfo(w, c.info); });
        EXPECT_EQ(words, wordsOf(c.json));
        FunctionArgInfo back;
        OpalWordJsonReader reader(words.data(), words.data() + words.size());
        readFunctionArgInfo(reader, back);
        EXPECT_EQ(back, c.info);
    }
}

// Errors from inside a function are named in two ways. A missing member keeps its own name, so
// args:{a:{}} reports "type". A wrong type is reported under the function's key in the map, so a
// String as a.optional gives "f", not "a" or "optional". The errors list may be present or absent.
const ReadCase kFunctionMapReads[] = {
    {"complete", "{f:{description:'d',args:{},errors:['E_ok'],retval:{type:'Null'}}}", succeeds()},
    {"without errors", "{f:{description:'d',args:{},retval:{type:'Null'}}}", succeeds()},
    {"missing retval", "{f:{description:'d',args:{}}}", unknownMember("retval")},
    {"missing args", "{f:{description:'d',retval:{type:'Null'}}}", unknownMember("args")},
    {"missing description", "{f:{args:{},retval:{type:'Null'}}}", unknownMember("description")},
    {"argument without type", "{f:{description:'d',args:{a:{}},retval:{type:'Null'}}}",
     unknownMember("type")},
    {"argument optional a String",
     "{f:{description:'d',args:{a:{type:'X',optional:'y'}},retval:{type:'Null'}}}", typeMismatch("f")},
    {"retval a String", "{g:{description:'d',args:{},retval:'Null'}}", typeMismatch("g")},
    {"description a number", "{h:{description:1,args:{},retval:{type:'Null'}}}", typeMismatch("h")},
    {"function an Array", "{f:[]}", typeMismatch("f")},
};

TEST(FunctionInfoMapReader, TableOfObjects) {
    expectReadTable<std::map<std::string, FunctionInfo>>(kFunctionMapReads, readFunctionInfoMap);
}

TEST(FunctionInfoMapReader, LaterDuplicateWinsAndMapIsEmptiedFirst) {
    std::map<std::string, FunctionInfo> map;
    // An entry under a key that the text doesn't have; it would survive if the reader only added
    // to the map.
    map["stale"].description = "gone";
    const std::vector<uint64_t> words = wordsOf(
        "{f:{description:'first',args:{x:{type:'String'}},retval:{type:'Null'}},"
        "f:{description:'second',args:{},retval:{type:'NumberU64'}}}");
    OpalWordJsonReader reader(words.data(), words.data() + words.size());
    readFunctionInfoMap(reader, map);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.at("f").description, "second");
    // The second f replaces the first as a whole. If the two were merged, argument x of the first
    // would still be here.
    EXPECT_TRUE(map.at("f").args.empty());
    EXPECT_EQ(map.at("f").retval.type, "NumberU64");
}

TEST(FunctionInfoWriter, DescriptionThroughReaderAndWriterLosesOnlyWhatTheRecordDrops) {
    // A description as the decoder hands it out: arguments out of order, an
    // "errors" list, a false "optional" and an empty argument description.
    const std::vector<uint64_t> words = wordsOf(
        "{instance_registerProxyFunction:{description:'Registers a proxy.',"
        "args:{targetInstId:{description:'Target.',type:'NumberU64',optional:true},"
        "name:{description:'',type:'String',optional:false},instId:{description:'Instance.',type:'NumberU64'}"
        "},"
        "errors:['E_unknown_instance_id'],retval:{description:'',type:'Null'}}}");
    std::map<std::string, FunctionInfo> map;
    OpalWordJsonReader reader(words.data(), words.data() + words.size());
    readFunctionInfoMap(reader, map);
    // The errors list is gone, and so are the false optional and the two empty descriptions, of
    // name and of retval. Arguments come out by name (instId, name, targetInstId), each with its
    // type before its description, whatever the order in the input.
    EXPECT_EQ(
        written(
            [&](OpalWordJsonWriter& w) { writeFunctionInfo(w, map.at("instance_registerProxyFunction")); }),
        wordsOf("{description:'Registers a proxy.',args:{instId:{type:'NumberU64',description:'Instance.'},"
                "name:{type:'String'},targetInstId:{type:'NumberU64',description:'Target.',optional:true}},"
                "retval:{type:'Null'}}"));
}

// The map reader refuses a function without description, args or retval, so all three are written
// even when empty. An argument's empty description, by contrast, is dropped.
TEST(FunctionInfoWriter, EmptyRecordKeepsAllThreeMembers) {
    EXPECT_EQ(written([](OpalWordJsonWriter& w) { writeFunctionInfo(w, FunctionInfo()); }),
              wordsOf("{description:'',args:{},retval:{type:''}}"));
}

TEST(InstanceInfoReader, TableAndDefaults) {
    const ReadCase reads[] = {
        {"without properties", "{instId:3,instName:'core'}", succeeds()},
        {"missing instId", "{instName:'core'}", unknownMember("instId")},
        {"missing instName", "{instId:3}", unknownMember("instName")},
        {"properties an Array", "{instId:3,instName:'core',properties:[]}", typeMismatch("properties")},
        {"instName a number", "{instId:3,instName:1}", typeMismatch("instName")},
    };
    expectReadTable<InstanceInfo>(reads, readInstanceInfo);
    InstanceInfo start;
    start.properties["old"] = OpalValue::fromU64(1);
    // The members come in the opposite order to the table's rows, which must not matter, and the
    // old property must be cleared because the text has no properties.
    const InstanceInfo info = readFrom("{instName:'core',instId:3}", readInstanceInfo, start);
    EXPECT_EQ(info.instId, 3u);
    EXPECT_EQ(info.instName, "core");
    EXPECT_TRUE(info.properties.empty());
    // Property values are kept as OpalValue, so the number is fetched by its type.
    const InstanceInfo withProperties =
        readFrom("{instId:1,instName:'t',properties:{pid:42}}", readInstanceInfo);
    EXPECT_EQ(withProperties.properties.at("pid").getAsU64(), 42u);
}

}  // namespace
}  // namespace r0main
}  // namespace opal
