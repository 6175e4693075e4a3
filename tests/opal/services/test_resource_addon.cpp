// The resource add-on: groups and resources as the component sets them up,
// and its five functions answered to a client, on one described set of
// registers and on set-ups of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "tests/opal/services/resource_test_support.h"

namespace {

using namespace opal_services_test;

// Two groups:
//   "core" (sub-resource ids from 0): 0 R0 (32 bits), 1 NAME (string),
//     2 HID (64 bits, hidden), 3 R0 (64 bits);
//   "wide regs": 4 W65 (65 bits), 5 Z0 (0 bits), 6 BAD (32 bits, fails),
//     7 U (64 bits with undefined bits), 8 NV (noValue, 64 bits),
//     9 SBAD (string, fails), 10 RAW (32 bits, no delegates).
struct DescribedResources : ResourceFixture {
    // Ids are given in the order of the calls, across both groups. The maps below and the cases of
    // the tests use these numbers, so a resource inserted in the middle shifts all that follow;
    // new ones belong at the end.
    DescribedResources() {
        resources.beginResourceGroup("core", "Core registers", 0);
        add("", "R0", 32);
        // Strings have width 0: their values travel in the separate list of strings and take no
        // data words.
        add("string", "NAME", 0);
        add("", "HID", 64)->isHidden = true;
        // Repeats a name within its group on purpose, to show that a lookup by name answers the
        // later one, id 3.
        add("", "R0", 64);
        resources.beginResourceGroup("wide regs", std::string());
        // One bit more than a word holds, so it needs (65 + 63) / 64 = 2 words.
        add("", "W65", 65);
        add("", "Z0", 0);
        add("", "BAD", 32);
        add("", "U", 64);
        add("noValue", "NV", 64);
        add("string", "SBAD", 0);
        // Added directly, not through add(), which would bind the registers' delegates. Reads and
        // writes of id 10 thus get the default's code, expected below as 57659.
        resources.addResource("", "RAW", std::string())->bitWidth = 32;
        // Ids 5 and 8 have no entry, so the registers append nothing for them. The zero word
        // expected for NV has to come from the add-on, which fills the place according to the
        // width.
        registers.values = {{0, {0x11}}, {2, {7}}, {3, {0x22}}, {4, {1, 2}}, {7, {5}}};
        registers.undefined = {{7, {0xF0}}};
        registers.texts = {{1, "abc"}};
        // A failing read also leaves a stray word or string behind, which the add-on must replace:
        // id 6 is expected as 0 and not as 0xDEAD, id 9 as an empty string.
        registers.failing = {{6, E_unaligned_access}, {9, E_index_out_of_range}};
    }
};

// The answer is the short line of listedResources() in the list test and the JSON or error text in
// the read test.
struct Case {
    const char* method;
    const char* params;
    const char* answer;
};

TEST(ResourceAddon, ListsTheResourcesThatAreNotHiddenByGroupAndId) {
    const Case cases[] = {
        {"resource_getList", "{}", "0:R0 1:NAME 3:R0 4:W65 5:Z0 6:BAD 7:U 8:NV 9:SBAD 10:RAW"},
        {"resource_getList", "{rscId:3}", "3:R0"},
        {"resource_getList", "{group:'core'}", "0:R0 1:NAME 3:R0"},
        {"resource_getList", "{group:'core',rscId:1}", "1:NAME"},
        // Hidden, or not in the group: an empty list.
        {"resource_getList", "{rscId:2}", ""},
        {"resource_getList", "{group:'wide regs',rscId:0}", ""},
        // The id is checked before the group.
        {"resource_getList", "{group:'none',rscId:11}", "E_unknown_resource_id: Unknown resource id."},
        {"resource_getList", "{group:'none'}", "E_unknown_resource_group: Unknown resource group."},
        {"resource_getList", "{rscId:'x'}",
         R"(E_argument_type_mismatch: Cannot convert non-numeric type to Number. {"name":"rscId"})"},
        // The last resource of the name, hidden ones found too.
        {"resource_getResourceInfo", "{name:'R0',group:'core'}", "3:R0"},
        {"resource_getResourceInfo", "{name:'HID',group:'core'}", "2:HID"},
        {"resource_getResourceInfo", "{name:'R0',group:'wide regs'}",
         "E_unknown_resource_name: Unknown resource name."},
        {"resource_getResourceInfo", "{name:'R0',group:'none'}",
         "E_unknown_resource_group: Unknown resource group."},
        {"resource_getResourceInfo", "{group:'core'}",
         R"(E_missing_mandatory_argument: Missing mandatory argument. {"name":"name"})"},
        {"resource_getResourceInfo", "{name:'R0'}",
         R"(E_missing_mandatory_argument: Missing mandatory argument. {"name":"group"})"},
    };
    // One fixture serves all cases, because listing and looking up change neither the resources
    // nor the registers.
    DescribedResources described;
    for (const Case& c : cases) {
        Answer answer = described.call(c.method, c.params);
        // listedResources() reads an array, so a single record gets the two leading words of one:
        // a header that holds the total length, and the element count 1. The + 2 counts these two
        // words themselves; a record of 10 words gets a header ending in 0xC. Error answers stay
        // as they are, since only their text is used.
        if (answer.code == E_ok && c.method == std::string("resource_getResourceInfo")) {
            // One record: listed as an Array of one.
            answer.result.insert(answer.result.begin(), {0xA000000000000000 | (answer.result.size() + 2), 1});
        }
        EXPECT_EQ(listedResources(answer), c.answer) << c.method << " " << c.params;
    }
}

TEST(ResourceAddon, ListsGroupsWithoutTheirHiddenResources) {
    DescribedResources described;
    // Id 2 is hidden and missing from the first list, though it still occupies its number. The
    // second group shows a cname made from its name, with the blank replaced, and no member for
    // its empty description.
    EXPECT_EQ(described.call("resource_getListOfResourceGroups").text,
              R"([{"name":"core","cname":"core","description":"Core registers","resourceList":[0,1,3]},)"
              R"({"name":"wide regs","cname":"wide_regs","resourceList":[4,5,6,7,8,9,10]}])");
    // Without any group the answer is an empty array, not an error.
    ResourceFixture empty;
    EXPECT_EQ(empty.call("resource_getListOfResourceGroups").text, "[]");
}

TEST(ResourceAddon, ReadsShapeEveryValueToItsPlace) {
    const Case cases[] = {
        {"resource_read", "{rscIds:[]}", R"({"data":[]})"},
        {"resource_read", "{rscIds:[0,0]}", R"({"data":[17,17]})"},
        // 65 bits take two words, 0 bits none, a value-less 64-bit one word.
        {"resource_read", "{rscIds:[4,5,8]}", R"({"data":[1,2,0]})"},
        // A failed read keeps its place: zero words, or an empty string.
        {"resource_read", "{rscIds:[6,0]}", R"({"data":[0,17],"error":[6,57629]})"},
        {"resource_read", "{rscIds:[9,1]}", R"({"data":[],"strings":["","abc"],"error":[9,57642]})"},
        {"resource_read", "{rscIds:[10]}", R"({"data":[0],"error":[10,57659]})"},
        // Undefined bits line up with the data, whoever gives them first.
        {"resource_read", "{rscIds:[0,7]}", R"({"data":[17,5],"undefinedBits":[0,240]})"},
        {"resource_read", "{rscIds:[7,0]}", R"({"data":[5,17],"undefinedBits":[240,0]})"},
        {"resource_read", "{rscIds:[1,7,4]}",
         R"({"data":[5,1,2],"strings":["abc"],"undefinedBits":[240,0,0]})"},
        {"resource_read", "{rscIds:[0,11]}", "E_unknown_resource_id: Unknown resource id."},
        {"resource_read", "{}",
         R"(E_missing_mandatory_argument: Missing mandatory argument. {"name":"rscIds"})"},
    };
    // Shared by all cases: a read leaves the stored values as they are, so the order of the cases
    // doesn't matter. In the answers "error" is a flat list of pairs, id then code, as in
    // [6,57629].
    DescribedResources described;
    for (const Case& c : cases) EXPECT_EQ(described.call(c.method, c.params).text, c.answer) << c.params;
}

TEST(ResourceAddon, AReadAnswerCarriesEveryPartOfItsResult) {
    DescribedResources described;
    // The four ids are chosen so that each part of the result appears: 0 gives data, 1 a string, 7
    // undefined bits and 6 an error.
    const Answer answer = described.call("resource_read", "{rscIds:[0,1,7,6]}");
    const Words golden = {
        0xB000000000000015, 0x0000000000000004, 0x2000006174616404, 0x8000000000000003, 0x0000000000000011,
        0x0000000000000005, 0x0000000000000000, 0x73676E6972747307, 0xA000000000000003, 0x0000000000000001,
        0x2000000063626103, 0x6E696665646E750D, 0x0000737469426465, 0x8000000000000003, 0x0000000000000000,
        0x00000000000000F0, 0x0000000000000000, 0x2000726F72726505, 0x8000000000000002, 0x0000000000000006,
        0x000000000000E11D,
    };
    // Compares the encoded words themselves, so that a change in member order, padding or lengths
    // shows up even if the printed JSON would look the same.
    EXPECT_EQ(answer.result, golden);
}

// The add-on first checks the ids and adds up the strings and words needed, and only then calls
// the delegates. That is why a refused request has to leave the log empty, even when its first
// resource could have been written.
TEST(ResourceAddon, WritesGoToTheDelegatesOnlyWhenTheWholeRequestHoldsValues) {
    struct WriteCase {
        const char* params;
        const char* answer;
        // The expected log of the registers, in the order of the calls. Failed writes don't appear
        // in it, as the registers return before logging.
        std::vector<std::string> writes;
    };
    // Strings and data are taken from two separate lists, each in the order of rscIds. Every
    // resource moves past its own width even if it fails or takes no value: for [6,0,10] with data
    // [1,2,3] the first word belongs to the failing id 6, so id 0 gets 2. Likewise [0,4] needs 1 +
    // 2 = 3 words, and two are refused.
    const WriteCase cases[] = {
        {"{rscIds:[1,0],strings:['xyz'],data:[0x33]}", "{}", {"1=xyz", "0=0x33"}},
        // Surplus words are ignored; an id written twice takes the next value.
        {"{rscIds:[0],data:[1,2,3]}", "{}", {"0=0x1"}},
        {"{rscIds:[0,0],data:[1,2]}", "{}", {"0=0x1", "0=0x2"}},
        {"{rscIds:[4],data:[1,2]}", "{}", {"4=0x1,0x2"}},
        // A value-less resource takes no value but moves past its width.
        {"{rscIds:[8,0],data:[1,2]}", "{}", {"8=-", "0=0x2"}},
        // Failed writes are named; the others are made.
        {"{rscIds:[6,0,10],data:[1,2,3]}", R"({"error":[6,57629,10,57659]})", {"0=0x2"}},
        // Refused requests write nothing.
        {"{rscIds:[0,11],data:[1,2]}", "E_unknown_resource_id: Unknown resource id.", {}},
        {"{rscIds:[1,0],data:[0x33]}", "E_data_size_error: Not enough strings for specified resources.", {}},
        {"{rscIds:[1,0],strings:['xyz'],data:[]}",
         "E_data_size_error: Not enough data for specified resources.",
         {}},
        {"{rscIds:[0,4],data:[1,2]}", "E_data_size_error: Not enough data for specified resources.", {}},
        {"{rscIds:[8,0],data:[1]}", "E_data_size_error: Not enough data for specified resources.", {}},
        {"{rscIds:[1],data:[],strings:'xyz'}",
         R"(E_argument_type_mismatch: Expected array. {"name":"strings"})",
         {}},
        {"{rscIds:[1],data:[],strings:['a',1]}",
         R"(E_argument_type_mismatch: Value is not a string. {"name":"strings"})",
         {}},
        {"{rscIds:[0]}", R"(E_missing_mandatory_argument: Missing mandatory argument. {"name":"data"})", {}},
    };
    for (const WriteCase& c : cases) {
        // A new fixture for each case, because the log of writes would otherwise carry over.
        DescribedResources described;
        EXPECT_EQ(described.call("resource_write", c.params).text, c.answer) << c.params;
        // Checked besides the answer, since the answer alone can't show that nothing was written
        // before a refusal.
        EXPECT_EQ(described.registers.writes, c.writes) << c.params;
    }
}

TEST(ResourceAddon, AttachRegistersTheFiveFunctionsAndNamesTheLoggerAfterTheInstance) {
    AddonFixture fixture;
    OpalInstanceResource resources;
    // The resources can be set up before there is an instance; until then the logger has a
    // placeholder name, which attach replaces.
    EXPECT_EQ(resources.logger.name, "unattached OpalInstanceResource");
    resources.attach(&fixture.target);
    EXPECT_EQ(resources.logger.name, "test.target");
    for (const char* name : {"resource_getList", "resource_getListOfResourceGroups",
                             "resource_getResourceInfo", "resource_read", "resource_write"}) {
        EXPECT_TRUE(fixture.target.functionDecoder.hasFunction(name)) << name;
    }
}

TEST(ResourceAddon, GroupsAreFoundAgainByNameAndRestartSubResourceIds) {
    ResourceFixture fixture;
    // The sub-resource ids start at 5 and the cname is given, so it isn't derived from the name.
    fixture.resources.beginResourceGroup("Regs", "First", 5, "REGS");
    EXPECT_EQ(fixture.add("", "A", 8)->subRscId, 5u);
    EXPECT_EQ(fixture.add("", "B", 8)->subRscId, 6u);
    fixture.resources.beginResourceGroup("Other", "");
    // Without a start value the group gives no sub-resource ids: each entry gets the all-ones
    // value, with no counting up from it.
    EXPECT_EQ(fixture.add("", "C", 8)->subRscId, ~uint64_t{0});
    EXPECT_EQ(fixture.add("", "D", 8)->subRscId, ~uint64_t{0});
    // Returns to the first group instead of making a second one. The counter restarts at the new
    // value 2 and doesn't go on at 7, while the description and cname of the first call stay.
    fixture.resources.beginResourceGroup("Regs", "Second", 2, "IGNORED");
    ResourceEntry* renamed = fixture.add("", "2nd reg", 8);
    EXPECT_EQ(renamed->subRscId, 2u);
    // A cname has to be usable as an identifier: the blank becomes an underscore, and a leading
    // digit gets one put in front.
    EXPECT_EQ(renamed->cname, "_2nd_reg");
    // The resource ids run on across groups, so the entry added after the return has id 4 and
    // follows 0 and 1 in the list of "Regs". The groups keep the order in which they were first
    // begun.
    EXPECT_EQ(fixture.call("resource_getListOfResourceGroups").text,
              R"([{"name":"Regs","cname":"REGS","description":"First","resourceList":[0,1,4]},)"
              R"({"name":"Other","cname":"Other","resourceList":[2,3]}])");
}

TEST(ResourceAddon, AResourceAddedBeforeAnyGroupKeepsItsIdInNoGroup) {
    ResourceFixture fixture;
    try {
        // The call throws only after it has stored the entry, so the caller gets no pointer
        // although id 0 is taken.
        fixture.resources.addResource("", "early", std::string());
        FAIL() << "addResource without a group was accepted";
    } catch (const OpalInternalError& failure) {
        EXPECT_EQ(failure.getMessage(),
                  "Please call OpalInstanceResource::beginResourceGroup() before calling addResource(). All "
                  "resources must be in (at least one) resource group.");
    }
    ASSERT_NE(fixture.resources.getResourceInfo(0), nullptr);
    EXPECT_EQ(fixture.resources.getResourceInfo(0)->name, "early");
    // One past the last id is answered with null, not with an exception.
    EXPECT_EQ(fixture.resources.getResourceInfo(1), nullptr);
    fixture.resources.beginResourceGroup("g", std::string());
    EXPECT_EQ(fixture.add("", "later", 8)->rscId, 1u);
    // The list without a group filter runs over all resources, so it includes the one that belongs
    // to no group.
    EXPECT_EQ(listedResources(fixture.call("resource_getList")), "0:early 1:later");
    // Just the later resource is in the group; beginning a group doesn't gather up entries added
    // earlier.
    EXPECT_EQ(fixture.resources.groups().at(0).resourceList, std::vector<uint64_t>{1});
}

TEST(ResourceAddon, AnEntryKeepsItsAddressWhileManyMoreAreAdded) {
    ResourceFixture fixture;
    fixture.resources.beginResourceGroup("g", std::string());
    // Components keep this pointer to finish the entry later, as add() does with the width and the
    // delegates. The storage must therefore not move its entries as it grows.
    ResourceEntry* first = fixture.resources.addResource("", "first", std::string());
    for (int i = 0; i < 5000; ++i) fixture.resources.addResource("", "r" + std::to_string(i), std::string());
    // Everything from here on goes through the old pointer. The requests below see the new name,
    // width and delegate only if it still refers to the stored entry.
    first->name = "renamed";
    first->bitWidth = 16;
    first->readDelegate.bind<&Registers::read>(&fixture.registers);
    fixture.registers.values[0] = {0xBEEF};
    EXPECT_EQ(fixture.resources.getResourceInfo(0), first);
    EXPECT_EQ(listedResources(fixture.call("resource_getList", "{rscId:0}")), "0:renamed");
    // 0xBEEF printed as a decimal number; a width of 16 bits takes one whole word.
    EXPECT_EQ(fixture.call("resource_read", "{rscIds:[0]}").text, R"({"data":[48879]})");
}

TEST(ResourceAddon, TagsAreSetOnKnownIdsOnly) {
    ResourceFixture fixture;
    fixture.resources.beginResourceGroup("g", std::string());
    fixture.add("", "R", 32);
    // Set in reverse order of their names, to show that the answer lists tags by name and not by
    // the time they were set.
    fixture.resources.setTag(0, "zeta");
    fixture.resources.setTag(0, "alpha");
    try {
        // Id 1 is the first one not in use, the closest miss for the range check.
        fixture.resources.setTag(1, "beyond");
        FAIL() << "a tag beyond the list was set";
    } catch (const OpalInternalError& failure) {
        EXPECT_EQ(failure.getMessage(), "setTag(1): Unknown resource id");
    }
    // The refused tag must not have created an entry for its id.
    EXPECT_EQ(fixture.resources.resourceCount(), 1u);
    EXPECT_EQ(fixture.call("resource_getList").text,
              R"([{"rscId":0,"name":"R","cname":"R","bitWidth":32,"tags":{"alpha":true,"zeta":true}}])");
}

}  // namespace
