// The memory add-on: its spaces and translations as the component sets them
// up, and its six functions answered to a client, each check in its order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opal/records/opal_record_codec.h"
#include "tests/opal/data/data_test_support.h"

namespace {

using namespace opal_data_test;

// One request with what must come of it. The answer is compared with Answer::text, which is
// compact result JSON for a success and, for a failure, the error's name, its message and, where
// the error has some, its data as JSON.
struct MemoryCase {
    const char* method;
    const char* params;
    const char* answer;
    // The model's log of the request, lines joined by "; ".
    const char* calls;
};

// The separator goes in front of a line only once text has content, so two lines give "a; b" with
// nothing at the end. An empty log gives "", which a case uses to say that the request was refused
// or answered without a logged call to the model.
std::string joinedLog(const std::vector<std::string>& log) {
    std::string text;
    for (const std::string& line : log) text += (text.empty() ? "" : "; ") + line;
    return text;
}

// Some requests hold two faults, and the error they get fixes which check runs first: count 0
// beside the unknown attribute bogus gives the count error, and spaceId 5 with data left out gives
// the space error. Swapping such checks in the add-on changes these answers.
TEST(MemoryAddon, AnswersEveryFunctionAfterItsChecksInOrder) {
    // Sizes are byteWidth * count bytes, rounded up to 64-bit words: 1 * 100 bytes give the 13
    // zeros of the first read, 16 * 1 give 2, and a write of 4 * 3 needs 2 words but has 1.
    // 0x1000001 single bytes are one more than 16 MiB. The product 0x8000000000000000 * 2 is 2^64,
    // which wraps to 0 in 64 bits, so a plain multiplication would let it pass. Width 16 is read
    // although the space lists supportedByteWidths 15, so that member does not limit a request.
    const MemoryCase cases[] = {
        {"memory_getMemorySpaces", "{}",
         R"([{"spaceId":0,"name":"ram","description":"RAM","minAddr":5,"maxAddr":65535,"endianness":"little",)"
         R"("attrib":{"level":{"type":"NumberS64"},"priv":{"type":"Boolean"}},"attribDefaults":{"priv":false},)"
         R"("supportedByteWidths":15},{"spaceId":1,"name":"flat"}])",
         ""},
        // The range check takes only the start address.
        {"memory_read", "{spaceId:0,address:0xFFFF,byteWidth:1,count:100}",
         R"({"data":[0,0,0,0,0,0,0,0,0,0,0,0,0]})", "read ram 0xffff,0x1,0x64 {}"},
        {"memory_read", "{spaceId:0,address:0x10000,byteWidth:1,count:1}",
         "E_address_out_of_range: address must be within [minAddr...maxAddr]", ""},
        {"memory_read", "{spaceId:0,address:4,byteWidth:1,count:1}",
         "E_address_out_of_range: address must be within [minAddr...maxAddr]", ""},
        {"memory_read", "{spaceId:0,address:0x20,byteWidth:0,count:1}",
         "E_data_size_error: byteWidth must be power of 2", ""},
        {"memory_read", "{spaceId:0,address:0x20,byteWidth:3,count:1}",
         "E_data_size_error: byteWidth must be power of 2", ""},
        {"memory_read", "{spaceId:0,address:0x20,byteWidth:16,count:1}", R"({"data":[0,0]})",
         "read ram 0x20,0x10,0x1 {}"},
        {"memory_read", "{spaceId:0,address:0x22,byteWidth:4,count:1}",
         "E_unaligned_access: address must be naturally aligned", ""},
        {"memory_read", "{spaceId:0,address:0x20,byteWidth:4,count:0,attrib:{bogus:1}}",
         "E_data_size_error: Count must be non-zero", ""},
        {"memory_read", "{spaceId:2,address:0x20,byteWidth:4,count:1}",
         "E_unknown_memory_space_id: Unknown memory space id.", ""},
        // Attributes in name order, their types exactly.
        {"memory_read", "{spaceId:0,address:0x20,byteWidth:4,count:1,attrib:{priv:true,level:-1}}",
         R"({"data":[0]})", "read ram 0x20,0x4,0x1 {level,priv}"},
        {"memory_read", "{spaceId:0,address:0x20,byteWidth:4,count:1,attrib:{level:1}}",
         "E_unsupported_attribute_value: Unsupported attribute value.", ""},
        {"memory_read", "{spaceId:0,address:0x20,byteWidth:4,count:1,attrib:{zz:1,priv:1}}",
         "E_unsupported_attribute_value: Unsupported attribute value.", ""},
        {"memory_read", "{spaceId:0,address:0x20,byteWidth:4,count:1,attrib:{aa:1,priv:1}}",
         "E_unsupported_attribute_name: Unsupported attribute name.", ""},
        {"memory_read", "{spaceId:0,address:0x20,byteWidth:4,count:1,attrib:1}",
         R"(E_argument_type_mismatch: Expected object. {"name":"attrib"})", ""},
        // The answer's size is bounded after the other checks.
        {"memory_read", "{spaceId:1,address:0,byteWidth:1,count:0x1000001}",
         "E_data_size_error: Access too large (at most 16 MiB)", ""},
        {"memory_read", "{spaceId:1,address:0,byteWidth:0x8000000000000000,count:2}",
         "E_data_size_error: Access too large (at most 16 MiB)", ""},
        {"memory_write", "{spaceId:0,address:0x20,byteWidth:2,count:3,data:[0x0000333322221111]}", "{}",
         "write ram 0x20,0x2,0x3 {} 0x333322221111"},
        {"memory_write", "{spaceId:0,address:0x10000,byteWidth:1,count:1,data:[1]}",
         "E_address_out_of_range: address should be within [minAddr...maxAddr]", ""},
        {"memory_write", "{spaceId:0,address:0x20,byteWidth:6,count:1,data:[1]}",
         "E_data_size_error: byteWidth should be power of 2", ""},
        {"memory_write", "{spaceId:0,address:0x20,byteWidth:4,count:0,attrib:{bogus:1},data:[1]}",
         "E_data_size_error: Count should be non-zero", ""},
        {"memory_write", "{spaceId:5,address:0x20,byteWidth:4,count:1}",
         "E_unknown_memory_space_id: Unknown memory space id.", ""},
        {"memory_write", "{spaceId:0,address:0x20,byteWidth:4,count:1}",
         R"(E_missing_mandatory_argument: Missing mandatory argument. {"name":"data"})", ""},
        // The delegate never reads past the words given.
        {"memory_write", "{spaceId:0,address:0x20,byteWidth:4,count:3,data:[1]}",
         "E_data_size_error: data holds fewer words than byteWidth and count need", ""},
        {"memory_write", "{spaceId:1,address:0,byteWidth:0x8000000000000000,count:2,data:[1]}",
         "E_data_size_error: data holds fewer words than byteWidth and count need", ""},
        {"memory_translateAddress", "{spaceId:0,outSpaceId:1,address:0x10}", R"({"address":[4112,8208]})",
         "translate 0x0,0x10,0x1"},
        {"memory_translateAddress", "{spaceId:0,outSpaceId:2,address:0x10}",
         "E_unknown_memory_space_id: Unknown memory space id.", ""},
        {"memory_translateAddress", "{spaceId:0,outSpaceId:1,address:1}",
         "E_address_out_of_range: address should be within [minAddr...maxAddr]", ""},
        {"memory_translateAddress", "{spaceId:1,outSpaceId:1,address:1}",
         "E_unsupported_translation: Unsupported translation.", ""},
        {"memory_translateAddress", "{spaceId:1,outSpaceId:0,address:1}",
         "E_internal_error: Failed to translate address", ""},
        {"memory_getUsefulAddressTranslations", "{}",
         R"([{"inSpaceId":0,"outSpaceId":1,"description":"ram to flat"},)"
         R"({"inSpaceId":0,"outSpaceId":1,"description":"second"},{"inSpaceId":1,"outSpaceId":0,"description":""}])",
         ""},
        {"memory_getSidebandInfo", "{spaceId:0,address:0x30,request:['a','b']}",
         R"({"region":"ram","zone":"low"})", "sideband ram 0x30,0x2"},
        {"memory_getSidebandInfo", "{spaceId:0,address:3}",
         "E_address_out_of_range: The address is out of range", ""},
        {"memory_getSidebandInfo", "{spaceId:0,address:0x30,attrib:{x:1}}",
         "E_unsupported_attribute_name: Invalid attribute.", ""},
        {"memory_getSidebandInfo", "{spaceId:0,address:0x30,attrib:{priv:'yes'}}",
         "E_unsupported_attribute_value: Invalid attribute.", ""},
        // Every argument is read before any check.
        {"memory_getSidebandInfo", "{spaceId:9,address:0x30,request:['a',1]}",
         R"(E_argument_type_mismatch: Value is not a string. {"name":"request"})", ""},
    };
    for (const MemoryCase& c : cases) {
        // A new fixture for each case keeps the log to this one request and the memory free of
        // earlier writes, so cases can be added or moved without changing the others.
        MemoryFixture fixture;
        EXPECT_EQ(fixture.call(c.method, c.params).text, c.answer) << c.method << " " << c.params;
        // The answer alone cannot show that a refused request stopped before the model; the empty
        // log does.
        EXPECT_EQ(joinedLog(fixture.model.log), c.calls) << c.method << " " << c.params;
    }
}

TEST(MemoryAddon, WordsTravelAsTheyCameAndResultsCarryTheDelegatesErrors) {
    MemoryFixture fixture;
    // Nine single bytes need two words, so the third word, 7, is surplus: extra data is accepted,
    // while too little is an error.
    EXPECT_EQ(fixture
                  .call("memory_write",
                        "{spaceId:0,address:0x40,byteWidth:1,count:9,data:[0x0807060504030201,9,7]}")
                  .text,
              "{}");
    // The low byte of a word goes to the lowest address: 0x40 gets 0x01 of the first word, and
    // 0x48, eight bytes on, gets the low byte of the second.
    EXPECT_EQ(fixture.model.byteAt(0x40), 1);
    EXPECT_EQ(fixture.model.byteAt(0x48), 9);
    // Three units of 4 bytes are 12 bytes, so again two words. The first is 0x0807060504030201 in
    // decimal: reading in another width than the write used does not rearrange the words.
    EXPECT_EQ(fixture.call("memory_read", "{spaceId:0,address:0x40,byteWidth:4,count:3}").text,
              R"({"data":[578437695752307201,9]})");
    // The errors are a flat list of address and code, which the answers print in decimal: 0x44 and
    // 0xE116 become 68 and 57622, 0x40 and 0xE142 become 64 and 57666.
    fixture.model.readErrors = {0x44, 0xE116};
    fixture.model.writeErrors = {0x40, 0xE142};
    // Errors at single addresses leave the call a success: the read still carries its data, and
    // the write answers with an "error" member in place of the empty object.
    EXPECT_EQ(fixture.call("memory_read", "{spaceId:0,address:0x40,byteWidth:8,count:1}").text,
              R"({"data":[578437695752307201],"error":[68,57622]})");
    EXPECT_EQ(fixture.call("memory_write", "{spaceId:0,address:0x40,byteWidth:8,count:1,data:[0]}").text,
              R"({"error":[64,57666]})");
    // A failure code returned by the delegate makes the whole answer an error. The code is passed
    // on as it is, the message is the add-on's own, and neither data nor address errors are sent.
    fixture.model.failRead = E_io_error;
    fixture.model.failWrite = E_unaligned_access;
    EXPECT_EQ(fixture.call("memory_read", "{spaceId:0,address:0x40,byteWidth:8,count:1}").text,
              "E_io_error: Failed to read memory");
    EXPECT_EQ(fixture.call("memory_write", "{spaceId:0,address:0x40,byteWidth:8,count:1,data:[0]}").text,
              "E_unaligned_access: Failed to write memory");
}

TEST(MemoryAddon, SpacesAndTranslationsKeepTheDelegatesCurrentWhenTheyWereAdded) {
    AddonFixture fixture;
    // Declared after the fixture whose target it uses, so it is destroyed before that target.
    OpalInstanceMemory memory(&fixture.target);
    EXPECT_EQ(fixture.call("memory_getMemorySpaces").text, "[]");
    EXPECT_EQ(fixture.call("memory_read", "{spaceId:0,address:0,byteWidth:1,count:1}").text,
              "E_unknown_memory_space_id: Unknown memory space id.");
    // The order of the next steps is the point of the test. What is added before install keeps the
    // default delegates, and "modelled", added after it, gets the model's. Ids count up in the
    // order of adding, so "bare" is 0 and "modelled" is 1.
    memory.addMemorySpace("bare");
    memory.addAddressTranslation(0, 0, "identity");
    MemoryModel model;
    model.install(memory);
    memory.addMemorySpace("modelled");
    const MemoryCase cases[] = {
        {"memory_read", "{spaceId:0,address:0,byteWidth:1,count:1}",
         "E_not_implemented: Failed to read memory", ""},
        {"memory_write", "{spaceId:0,address:0,byteWidth:1,count:1,data:[1]}",
         "E_not_implemented: Failed to write memory", ""},
        {"memory_translateAddress", "{spaceId:0,outSpaceId:0,address:0}",
         "E_not_implemented: Failed to translate address", ""},
        // The default sideband delegate answers with nothing.
        {"memory_getSidebandInfo", "{spaceId:0,address:0}", "{}", ""},
        {"memory_read", "{spaceId:1,address:0,byteWidth:1,count:1}", R"({"data":[0]})",
         "read modelled 0x0,0x1,0x1 {}"},
    };
    for (const MemoryCase& c : cases) {
        // One model serves all these cases, so without this the log would still hold the calls of
        // earlier cases.
        model.log.clear();
        EXPECT_EQ(fixture.call(c.method, c.params).text, c.answer) << c.params;
        EXPECT_EQ(joinedLog(model.log), c.calls) << c.params;
    }
}

TEST(MemoryAddon, ListedSpacesReadBackUnchanged) {
    MemoryFixture fixture;
    const Answer answer = fixture.call("memory_getMemorySpaces");
    std::vector<MemorySpaceInfo> listed;
    // The reader works on the result's words, not on its JSON text, and takes the first word and
    // the end past the last.
    OpalWordJsonReader reader(answer.result.data(), answer.result.data() + answer.result.size());
    readRecordArray(reader, listed, readMemorySpaceInfo);
    // An ASSERT, because the lines below index both elements and must not run on a shorter list.
    ASSERT_EQ(listed.size(), 2u);
    const MemorySpaceInfo& ram = fixture.memory.spaces()[0].info;
    EXPECT_EQ(listed[0].name, ram.name);
    EXPECT_EQ(listed[0].minAddr, ram.minAddr);
    EXPECT_EQ(listed[0].maxAddr, ram.maxAddr);
    EXPECT_EQ(listed[0].attrib.at("level").type, "NumberS64");
    EXPECT_TRUE(listed[0].attribDefaults.at("priv").getType() == OpalValue::Boolean);
    // The listing leaves these two members of "flat" out, so the reader must fill in the defaults,
    // here all bits set. A default changed on the reading side alone would show up here.
    EXPECT_EQ(listed[1].maxAddr, ~uint64_t{0});
    EXPECT_EQ(listed[1].supportedByteWidths, ~uint64_t{0});
}

}  // namespace
