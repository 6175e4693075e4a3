/*
 * Checks that the parameter number table has no duplicates and no number too large for an id, and
 * that filter entries keep a row's number.
 */
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "framework/generated/parameter_ids.h"
#include "framework/generated/parameter_row.h"

namespace {

// A name or a number given twice would give one parameter two ids, or two
// parameters one.
TEST(ParameterIds, EveryNameAndNumberAppearsOnce) {
    std::set<std::string_view> names;
    std::set<uint32_t> numbers;
    for (const loom::ParameterNumber& row : loom::kParameterNumbers) {
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        EXPECT_TRUE(numbers.insert(row.number).second) << row.name;
        // A larger number added to the base would spill into the bits that mark an entry's kind.
        EXPECT_LE(row.number, loom::kParameterIdMask - loom::kGeneratedParameterIdBase) << row.name;
    }
}

TEST(ParameterIds, FilterEntriesKeepTheNumberAndAddTheirKind) {
    constexpr loom::ParameterRow own = loom::boolParameter("NSC_CFG_1", false, true, "");
    EXPECT_EQ(own.id, 0x10000001u);
    EXPECT_EQ(loom::overrideEntry(own).id, 0x10000001u);
    EXPECT_EQ(loom::overrideEntry(own).isRunTime, 0u);
    // Forwarding adds 0x40000000 to the id and setting by the parent adds 0x80000000; an override
    // adds nothing.
    EXPECT_EQ(loom::forwardedEntry(own).id, 0x50000001u);
    EXPECT_EQ(loom::setByParentEntry(own).id, 0x90000001u);
}

}  // namespace
