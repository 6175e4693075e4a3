// The written forms of a resource group and of a write's result, word for
// word, and the group read back.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "opal/records/opal_resource_group_info.h"
#include "opal/records/opal_resource_write_result.h"
#include "tests/opal/records/record_test_support.h"

namespace {

using namespace opal::r0main;
using opal::r0main::testing_support::written;
using Words = std::vector<uint64_t>;

// Pins the exact words that the writers of ResourceGroupInfo and ResourceWriteResult put out, and
// reads one group back from those same words. The group is written with and without a description,
// the write result with and without errors, so each optional member is seen both present and
// absent.
TEST(ResourceWrittenForms, AGroupWritesItsDescriptionOnlyWhenItHasOne) {
    const ResourceGroupInfo regs{"Regs", "REGS", "Status registers", {0, 2}};
    // The low part of the first word counts all the words, 0x10 for these 16, and the second word
    // counts the members. A string has its length in the lowest byte and its characters above it:
    // 0x200000656D616E04 holds 4 and then name. Longer strings run on into the next words.
    const Words regsWords = {
        0xB000000000000010, 0x0000000000000004, 0x200000656D616E04, 0x2000007367655204,
        0x2000656D616E6305, 0x2000005347455204, 0x706972637365640B, 0x000000006E6F6974,
        0x2073757461745310, 0x7265747369676572, 0x0000000000000073, 0x6372756F7365720C,
        0x0000007473694C65, 0x8000000000000002, 0x0000000000000000, 0x0000000000000002,
    };
    EXPECT_EQ(written([&](OpalWordJsonWriter& w) { writeResourceGroupInfo(w, regs); }), regsWords);
    // The empty description drops its member, so 3 remain; the empty resourceList is still
    // written, as an array of 0 elements.
    const ResourceGroupInfo params{"Params", "Params", "", {}};
    const Words paramsWords = {
        0xB000000000000009, 0x0000000000000003, 0x200000656D616E04, 0x20736D6172615006, 0x2000656D616E6305,
        0x20736D6172615006, 0x6372756F7365720C, 0x0000007473694C65, 0x8000000000000000,
    };
    EXPECT_EQ(written([&](OpalWordJsonWriter& w) { writeResourceGroupInfo(w, params); }), paramsWords);

    ResourceGroupInfo readBack;
    OpalWordJsonReader reader(regsWords.data(), regsWords.data() + regsWords.size());
    readResourceGroupInfo(reader, readBack);
    EXPECT_EQ(readBack.description, regs.description);
    EXPECT_EQ(readBack.resourceList, regs.resourceList);
}

TEST(ResourceWrittenForms, AWriteResultNamesItsErrorsOrIsAnEmptyObject) {
    EXPECT_EQ(written([](OpalWordJsonWriter& w) {
                  writeResourceWriteResult(w, ResourceWriteResult{{3, 0xE101}});
              }),
              (Words{0xB000000000000006, 0x0000000000000001, 0x2000726F72726505, 0x8000000000000002,
                     0x0000000000000003, 0x000000000000E101}));
    // Without errors the error member is left out, which leaves the two leading words and a member
    // count of 0.
    EXPECT_EQ(written([](OpalWordJsonWriter& w) { writeResourceWriteResult(w, ResourceWriteResult{}); }),
              (Words{0xB000000000000002, 0x0000000000000000}));
}

}  // namespace
