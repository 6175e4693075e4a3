// Hierarchical names of a list of resource descriptions and full names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opal/records/opal_resource_info.h"
#include "record_test_support.h"

namespace opal {
namespace r0main {
namespace {

using testing_support::kAllOnesWord;

// Checks how resource records get names that include those of their parents. resource() gives
// cname the suffix c, so that a result shows which of the two names it was made from. The tests
// run computeHierarchicalNames over small lists, where parentRscId refers to another record's
// rscId and all ones means no parent, and compare the lookup names. The id index, the renaming and
// getFullName are checked separately.
ResourceInfo resource(const std::string& name, uint64_t rscId, uint64_t parentRscId) {
    ResourceInfo info;
    info.name = name;
    info.cname = name + "c";
    info.rscId = rscId;
    info.parentRscId = parentRscId;
    return info;
}

std::vector<std::string> lookupNames(const std::vector<ResourceInfo>& list) {
    std::vector<std::string> names;
    for (const ResourceInfo& info : list) names.push_back(info.lookupName);
    return names;
}

// G has parent 1, which is F, whose parent 0 is R, so G becomes R.F.G although its ancestors stand
// after it. lookupName joins with dots and lookupCname with underscores, while name itself stays
// G.
TEST(HierarchicalNames, ParentsComeFirstWhateverTheListOrder) {
    std::vector<ResourceInfo> list = {resource("G", 2, 1), resource("F", 1, 0),
                                      resource("R", 0, kAllOnesWord)};
    computeHierarchicalNames(list);
    EXPECT_EQ(lookupNames(list), (std::vector<std::string>{"R.F.G", "R.F", "R"}));
    EXPECT_EQ(list[0].lookupCname, "Rc_Fc_Gc");
    EXPECT_EQ(list[1].lookupCname, "Rc_Fc");
    EXPECT_EQ(list[0].name, "G");
}

TEST(HierarchicalNames, EdgeCases) {
    struct Case {
        const char* label;
        std::vector<ResourceInfo> list;
        std::vector<std::string> expected;
    };
    // A cycle has to end: with A and B as each other's parent, B gets A's plain name in front,
    // A.B, and A gets that result in front, A.B.A. An id that occurs twice resolves to the later
    // record, so C becomes NEW.C.
    const Case cases[] = {
        {"self parent", {resource("A", 0, 0)}, {"A.A"}},
        {"cycle of two", {resource("A", 0, 1), resource("B", 1, 0)}, {"A.B.A", "A.B"}},
        {"unknown parent", {resource("A", 0, 5)}, {"A"}},
        {"later of two ids wins",
         {resource("OLD", 1, kAllOnesWord), resource("NEW", 1, kAllOnesWord), resource("C", 2, 1)},
         {"OLD", "NEW", "NEW.C"}},
        // A record without an id keeps its own names and can have a parent.
        {"no id", {resource("P", 0, kAllOnesWord), resource("X", kAllOnesWord, 0)}, {"P", "P.X"}},
        // A parent id of all ones never finds the record without an id.
        {"all-ones parent", {resource("X", kAllOnesWord, kAllOnesWord)}, {"X"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<ResourceInfo> list = c.list;
        computeHierarchicalNames(list);
        EXPECT_EQ(lookupNames(list), c.expected);
    }
}

TEST(HierarchicalNames, ReplacesOldNamesOnEveryRun) {
    std::vector<ResourceInfo> list = {resource("R", 0, kAllOnesWord), resource("F", 1, 0)};
    list[0].lookupName = "stale";
    computeHierarchicalNames(list);
    // The second run must start from name again; building on the first result would give R.R.F.
    computeHierarchicalNames(list);
    EXPECT_EQ(lookupNames(list), (std::vector<std::string>{"R", "R.F"}));
}

TEST(HierarchicalNames, IndexMapsIdsToLaterPositions) {
    std::vector<ResourceInfo> list = {resource("A", 7, kAllOnesWord),
                                      resource("B", kAllOnesWord, kAllOnesWord),
                                      resource("C", 7, kAllOnesWord), resource("D", 3, kAllOnesWord)};
    // The record without an id gets no entry, and for id 7, at positions 0 and 2, the later
    // position stays.
    const std::map<uint64_t, size_t> index = buildResourceIdToIndex(list);
    EXPECT_EQ(index, (std::map<uint64_t, size_t>{{3, 3}, {7, 2}}));
}

// Here the results go into name and cname themselves, which computeHierarchicalNames leaves as
// they were.
TEST(HierarchicalNames, ApplyRenames) {
    std::vector<ResourceInfo> list = {resource("F", 1, 0), resource("R", 0, kAllOnesWord)};
    applyHierarchicalNames(list);
    EXPECT_EQ(list[0].name, "R.F");
    EXPECT_EQ(list[0].cname, "Rc_Fc");
    EXPECT_EQ(list[1].name, "R");
}

TEST(ResourceFullName, GroupAndLookupName) {
    ResourceInfo info = resource("F", 1, 0);
    info.groupName = "Core";
    // While lookupName is empty, name follows the group; once set, lookupName takes its place.
    EXPECT_EQ(info.getFullName(), "Core.F");
    info.lookupName = "R.F";
    EXPECT_EQ(info.getFullName(), "Core.R.F");
}

}  // namespace
}  // namespace r0main
}  // namespace opal
