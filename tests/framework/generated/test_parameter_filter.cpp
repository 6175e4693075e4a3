/*
 * Runs a table-driven parameter filter against two tables, one with eleven rows and one empty. The
 * rows give each parameter a range, a default and a kind, and the tests check what the filter
 * makes of them: the sorted table, a child's rewritten record list, default texts, and clamped
 * values. Record lists and text maps are matched by key, which is the path below the child joined
 * to the name. Numeric value records are matched by parameter number, which has no path in it. The
 * helpers build child records, collect a filtered list and read a map without changing it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "framework/generated/parameter_filter.h"
#include "generated_record_text.h"

namespace {

using loom::boolParameter;
using loom::forwardedEntry;
using loom::intParameter;
using loom::kNoMaximum;
using loom::kNoMinimum;
using loom::overrideEntry;
using loom::ParameterRow;
using loom::setByParentEntry;
using loom::stringParameter;

// Renames the row only after its id was derived from the plain name. The rows keyed "NUMIRQ" and
// "sub.NUMIRQ" therefore have different keys but the same number, which the value clamp test below
// depends on.
constexpr ParameterRow withFilterKey(ParameterRow row, const char* key) {
    row.name = key;
    return row;
}

// The rows are out of key order, so the sorting test has something to prove. They cover each kind
// of entry, an unbounded range, an empty range (5 to 1) and two keys below "sub". Changing a row
// changes the numbers expected in several tests.
constexpr ParameterRow kFilterRows[] = {
    overrideEntry(intParameter("NUMIRQ", 1, 480, 32, "32", true, "Interrupts")),
    setByParentEntry(intParameter("master_id", 0, 0xFFFF, 0, "0x0", false, "Bus master")),
    forwardedEntry(boolParameter("NSC_CFG_0", false, false, "Forwarded")),
    setByParentEntry(forwardedEntry(boolParameter("NSC_CFG_1", false, false, "Both bits"))),
    overrideEntry(boolParameter("DISABLE_GATING", true, false, "")),
    overrideEntry(stringParameter("platform_type", "tqb2", false, "Board")),
    overrideEntry(intParameter("INITSVTOR", kNoMinimum, kNoMaximum, 0x10000000, "0x10000000", false, "Free")),
    overrideEntry(intParameter("diagnostics", 5, 1, 0, "0", false, "Empty range")),
    overrideEntry(intParameter("INITNSVTOR", 0, 0xFFFFFF80, 0, "0x0", false, "Vector")),
    overrideEntry(withFilterKey(intParameter("SAU", 0, 8, 8, "0x8", false, "Regions below"), "sub.SAU")),
    overrideEntry(
        withFilterKey(intParameter("NUMIRQ", 8, 64, 8, "8", false, "Interrupts below"), "sub.NUMIRQ")),
};
ZRK_PARAMETER_FILTER(TestFilter, kFilterRows)
ZRK_EMPTY_PARAMETER_FILTER(EmptyFilter)

quorix::QEDIParameterInfo_t childRecord(const char* name, uint32_t id) {
    // The description, the run-time flag of 1, the maximum of 100 and the default of 7 occur in no
    // table row, so a field that came from the child can be told from one that came from an entry.
    return {id, name, quorix::QEDI_PARAM_INT, "child's own", 1, 0, 100, 7, "7"};
}

// Starts from an empty output list, so what is returned is exactly what one call appended. The
// path is the child-relative prefix, empty for the child itself.
std::vector<quorix::QEDIParameterInfo_t> filtered(const ParameterFilter& filter,
                                                  const std::vector<quorix::QEDIParameterInfo_t>& records,
                                                  const std::string& path) {
    std::vector<quorix::QEDIParameterInfo_t> out;
    filter.filterParameterList(records.data(), static_cast<uint32_t>(records.size()), path, out);
    return out;
}

// Uses find and not operator[], which would insert the missing key and hide the difference between
// an absent value and an empty one.
std::optional<std::string> valueOf(const loom::Params& map, const std::string& key) {
    const auto it = map.find(key);
    if (it == map.end()) return std::nullopt;
    return it->second;
}

TEST(ParameterFilter, TableIsInByteWiseKeyOrderAndEveryEntryIsFixedAtRunTime) {
    const TestFilter filter;
    std::vector<std::string> keys;
    for (const auto& [key, entry] : filter.table()) {
        keys.push_back(key);
        EXPECT_STREQ(entry.name, key.c_str());
        // NUMIRQ is declared with its run-time flag set, so this shows that the flag is cleared
        // when the row becomes an override entry.
        EXPECT_EQ(entry.isRunTime, 0u) << key;
    }
    // Byte-wise order puts capitals before small letters, so NUMIRQ comes before diagnostics, and
    // INITNSVTOR before INITSVTOR because N sorts before S.
    const std::vector<std::string> expected = {"DISABLE_GATING", "INITNSVTOR", "INITSVTOR",   "NSC_CFG_0",
                                               "NSC_CFG_1",      "NUMIRQ",     "diagnostics", "master_id",
                                               "platform_type",  "sub.NUMIRQ", "sub.SAU"};
    EXPECT_EQ(keys, expected);
}

TEST(ParameterFilter, LaterRowReplacesEarlierAndPublishedTextsAreCut) {
    // Static like the rows built from its c_str(), so the text lasts as long as they do.
    static const std::string kLong(2000, 'd');
    static const ParameterRow kRows[] = {
        overrideEntry(intParameter("NUMIRQ", 1, 2, 1, "1", false, "first")),
        overrideEntry(intParameter("NUMIRQ", 3, 4, 3, "3", false, kLong.c_str())),
        overrideEntry(stringParameter("platform_type", kLong.c_str(), false, "Board")),
    };
    ZRK_PARAMETER_FILTER(TwiceFilter, kRows)
    const TwiceFilter filter;
    // Three rows give two entries: the second NUMIRQ row takes the place of the first, so the
    // minimum read below is 3 and not 1.
    ASSERT_EQ(filter.table().size(), 2u);
    const ParameterRow* entry = filter.find("NUMIRQ");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->minValue, 3);

    const auto out = filtered(filter, {childRecord("NUMIRQ", 0x10000004)}, "");
    ASSERT_EQ(out.size(), 1u);
    // The 2000-character description is cut to 1023 characters, and strlen can only stop there if
    // the terminating null is in place.
    EXPECT_EQ(std::strlen(out[0].description), 1023u);

    loom::Params map;
    loom::PropertyRef target(map, "platform_type");
    filter.getOverriddenDefault(target, "platform_type");
    EXPECT_EQ(valueOf(map, "platform_type"), std::string(1023, 'd')) << "a default as its record holds it";
}

TEST(ParameterFilter, PublishesOverridesHidesEitherKindAndKeepsTheRest) {
    const TestFilter filter;
    const std::vector<quorix::QEDIParameterInfo_t> child = {
        childRecord("NUMIRQ", 0x10000004),         childRecord("master_id", 0x10000006),
        childRecord("unlisted", 0x10000099),       childRecord("NSC_CFG_0", 0x10000000),
        childRecord("NSC_CFG_1", 0x10000001),      childRecord("INITNSVTOR", 0x123),
        childRecord("DISABLE_GATING", 0x10000007),
    };
    const auto out = filtered(filter, child, "");
    // Seven records go in and four come out. master_id is set by the parent, NSC_CFG_0 is
    // forwarded and NSC_CFG_1 is both, so all three are dropped while the others keep their order.
    // The assertion stops the test before the indexes below could run past the end.
    ASSERT_EQ(out.size(), 4u);

    // An override keeps the child's id and name; everything else is the entry's.
    EXPECT_STREQ(out[0].name, "NUMIRQ");
    EXPECT_EQ(out[0].id, 0x10000004u);
    EXPECT_EQ(out[0].isRunTime, 0u);
    EXPECT_EQ(out[0].maxValue, 480);
    EXPECT_STREQ(out[0].description, "Interrupts");
    EXPECT_STREQ(out[0].defaultString, "32");

    EXPECT_EQ(generated_test_tree::recordText(out[1]), generated_test_tree::recordText(child[2]))
        << "unlisted record copied unchanged, in place";

    EXPECT_STREQ(out[2].name, "INITNSVTOR");
    EXPECT_EQ(out[2].id, 0x123u) << "the child's id even where the entry's number differs";

    EXPECT_STREQ(out[3].description, "") << "an empty description is published empty";
    EXPECT_EQ(out[3].dataType, quorix::QEDI_PARAM_BOOL);
}

TEST(ParameterFilter, KeysCarryThePathBelowTheChild) {
    const TestFilter filter;
    // The path "sub" and the name "SAU" form the key "sub.SAU". The published name stays the
    // child's "SAU", and NUMIRQ gets the maximum of 64 from "sub.NUMIRQ" instead of 480 from the
    // root row.
    const auto below =
        filtered(filter, {childRecord("SAU", 0x10000005), childRecord("NUMIRQ", 0x10000004)}, "sub");
    ASSERT_EQ(below.size(), 2u);
    EXPECT_STREQ(below[0].description, "Regions below");
    EXPECT_STREQ(below[0].name, "SAU");
    EXPECT_EQ(below[1].maxValue, 64);

    // With an empty path the name alone is the key, so a name that already contains the dot
    // reaches the same entry.
    const auto dottedName = filtered(filter, {childRecord("sub.SAU", 0x10000005)}, "");
    ASSERT_EQ(dottedName.size(), 1u);
    EXPECT_STREQ(dottedName[0].description, "Regions below");

    const auto rootKeyBelow = filtered(filter, {childRecord("DISABLE_GATING", 0x10000007)}, "sub");
    ASSERT_EQ(rootKeyBelow.size(), 1u);
    EXPECT_STREQ(rootKeyBelow[0].description, "child's own") << "a root key does not match below the child";
}

TEST(ParameterFilter, OverriddenDefaultIsTheStringOrTheDecimalValue) {
    const TestFilter filter;
    // Integer and boolean defaults come from the value, not from the default text: INITSVTOR has
    // the text "0x10000000" but yields 268435456, and a true boolean yields 1. Only string entries
    // use their text. An entry set by the parent still supplies a default.
    const struct {
        const char* key;
        std::optional<std::string> expected;
    } cases[] = {
        {"DISABLE_GATING", "1"}, {"INITSVTOR", "268435456"}, {"platform_type", "tqb2"},
        {"master_id", "0"},      {"absent", std::nullopt},
    };
    for (const auto& c : cases) {
        // A fresh map for each case, so that a key without an entry shows up as absent and not as
        // a leftover.
        loom::Params map;
        loom::PropertyRef target(map, c.key);
        filter.getOverriddenDefault(target, c.key);
        EXPECT_EQ(valueOf(map, c.key), c.expected) << c.key;
    }
}

TEST(ParameterFilter, ClampToOverriddenRangeRewritesIntegerEntriesInDecimal) {
    const TestFilter filter;
    // An empty "given" means the key is not in the map. NUMIRQ then becomes 1, its lower bound,
    // and not its default of 32. Values are rewritten in decimal even when no limit applies: the
    // empty range of diagnostics turns 0x10 into 16 without clamping it. Sixteen F digits read as
    // the signed 64-bit value -1. Boolean, string and unlisted keys keep their text as given.
    const struct {
        const char* key;
        std::optional<std::string> given;
        std::optional<std::string> expected;
    } cases[] = {
        {"NUMIRQ", "0", "1"},
        {"NUMIRQ", "500", "480"},
        {"NUMIRQ", "0x20", "32"},
        {"NUMIRQ", "TRUE", "1"},
        {"NUMIRQ", std::nullopt, "1"},
        {"master_id", "0x10000", "65535"},
        {"INITSVTOR", "-5", "-5"},
        {"INITSVTOR", "0xFFFFFFFFFFFFFFFF", "-1"},
        {"diagnostics", "0x10", "16"},
        {"DISABLE_GATING", "7", "7"},
        {"platform_type", "0x10", "0x10"},
        {"absent", "0x10", "0x10"},
        {"absent", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        loom::Params map;
        if (c.given) map[c.key] = *c.given;
        loom::PropertyRef target(map, c.key);
        filter.clampToOverriddenRange(target, c.key);
        EXPECT_EQ(valueOf(map, c.key), c.expected) << c.key << " " << c.given.value_or("(none)");
    }
}

TEST(ParameterFilter, ClampParameterValueAppliesEveryIntegerEntryOfTheNumber) {
    const TestFilter filter;
    // A value record carries only the number, so every integer entry with that number applies in
    // turn: 0 is raised to 1 by NUMIRQ and then to 8 by sub.NUMIRQ, while 20 lies in both ranges.
    // Entries are compared without their kind bits, which is how 0x10000006 finds master_id
    // although that entry is marked as set by the parent. Records of another data type are left
    // alone.
    const struct {
        uint32_t id;
        uint32_t dataType;
        int64_t given;
        int64_t expected;
    } cases[] = {
        {0x10000004, quorix::QEDI_PARAM_INT, 500, 64},  // NUMIRQ to 480, then sub.NUMIRQ to 64
        {0x10000004, quorix::QEDI_PARAM_INT, 0, 8},
        {0x10000004, quorix::QEDI_PARAM_INT, 20, 20},
        {0x10000006, quorix::QEDI_PARAM_INT, 0x20000, 0xFFFF},  // hidden entries still clamp
        {0x10000004, quorix::QEDI_PARAM_STRING, 500, 500},
        {0x10000004, quorix::QEDI_PARAM_BOOL, 500, 500},
        {0x10000002, quorix::QEDI_PARAM_INT, -1, 0},
        {0x1000005C, quorix::QEDI_PARAM_INT, -1, -1},    // the string entry has no range
        {0x10000080, quorix::QEDI_PARAM_INT, 99, 99},    // empty range
        {0x90000004, quorix::QEDI_PARAM_INT, 500, 500},  // values carry no kind bits
    };
    for (const auto& c : cases) {
        quorix::QEDIParameterValue_t value;
        value.parameterId = c.id;
        value.dataType = c.dataType;
        value.intValue = c.given;
        filter.clampParameterValue(value);
        EXPECT_EQ(value.intValue, c.expected) << std::hex << c.id << " " << std::dec << c.given;
    }
}

TEST(ParameterFilter, EmptyTableChangesNothing) {
    const EmptyFilter filter;
    EXPECT_TRUE(filter.empty());
    const std::vector<quorix::QEDIParameterInfo_t> child = {childRecord("NUMIRQ", 0x10000004)};
    const auto out = filtered(filter, child, "sub");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(generated_test_tree::recordText(out[0]), generated_test_tree::recordText(child[0]));

    // 0x500 is 1280, above the 480 that the other table allows, and it is written in hexadecimal.
    // Either a clamp or a mere rewrite in decimal would show.
    loom::Params map = {{"NUMIRQ", "0x500"}};
    loom::PropertyRef target(map, "NUMIRQ");
    filter.getOverriddenDefault(target, "NUMIRQ");
    filter.clampToOverriddenRange(target, "NUMIRQ");
    // Comparing the whole map also catches a key that was added.
    EXPECT_EQ(map, (loom::Params{{"NUMIRQ", "0x500"}}));

    quorix::QEDIParameterValue_t value;
    value.parameterId = 0x10000004;
    value.dataType = quorix::QEDI_PARAM_INT;
    value.intValue = 0x500;
    filter.clampParameterValue(value);
    EXPECT_EQ(value.intValue, 0x500);
}

}  // namespace
