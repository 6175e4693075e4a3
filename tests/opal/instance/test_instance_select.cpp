// Selecting instances by a text of ids, names, patterns and the words "all",
// "components", "core" and "cores".

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opal/instance/opal_instance_select.h"

using namespace opal::r0main;

namespace {

// Has no properties, so an instance made this way does not count as a core.
InstanceInfo instance(uint64_t instId, const std::string& name) {
    InstanceInfo info;
    info.instId = instId;
    info.instName = name;
    return info;
}

// The property is a free value rather than a bool, so that the list can hold a number as well.
InstanceInfo core(uint64_t instId, const std::string& name, OpalValue executesSoftware) {
    InstanceInfo info = instance(instId, name);
    info.properties["executesSoftware"] = executesSoftware;
    return info;
}

// In instId order, as the registry lists them.
const std::vector<InstanceInfo>& sampleList() {
    // One list for the whole run, returned by reference, so the last test can notice a selection
    // that changed it.
    static const std::vector<InstanceInfo> list = {
        instance(0, "framework.GlobalInstance"),
        instance(1, "framework.SimulationTime"),
        core(2, "component.top.cpu0", OpalValue::fromBool(true)),
        core(3, "component.top.cpu1", OpalValue::fromU64(1)),
        core(4, "component.top.dsp", OpalValue::fromBool(false)),
        instance(5, "component.top.uart"),
        core(6, "tool.cpu", OpalValue::fromBool(true)),
        instance(16, ""),
    };
    return list;
}

std::vector<uint64_t> selectedIds(const std::string& text) {
    std::vector<uint64_t> ids;
    // Keeps the order of the selection, since the cases check the order as well as the ids.
    for (const InstanceInfo& info : selectInstances(sampleList(), text)) ids.push_back(info.instId);
    return ids;
}

struct SelectCase {
    const char* text;
    std::vector<uint64_t> ids;
};

class SelectInstances : public ::testing::TestWithParam<SelectCase> {};

TEST_P(SelectInstances, SelectsInWordThenListOrder) {
    EXPECT_EQ(selectedIds(GetParam().text), GetParam().ids) << "text: " << GetParam().text;
}

// A repeated instance keeps its first place, so "5,all" starts with 5 and lists it once.
// "components" goes by name and leaves out 6, "tool.cpu", which is therefore no core either,
// though its property is true; 3 is one because the number 1 counts as true. "core" takes the
// first core not yet selected, so "2,core" adds 3, but repeating the word adds nothing. An empty
// text selects nothing, unlike an empty word between commas.
INSTANTIATE_TEST_SUITE_P(
    Words, SelectInstances,
    ::testing::Values(
        SelectCase{"", {}}, SelectCase{"3, 5", {3, 5}}, SelectCase{"5,3", {5, 3}}, SelectCase{"0x10", {16}},
        SelectCase{"010", {}}, SelectCase{"0x", {}}, SelectCase{"3,3", {3}}, SelectCase{"99", {}},
        // Patterns: whole name, case-sensitive.
        SelectCase{"component.top.cpu?", {2, 3}}, SelectCase{"*cpu*", {2, 3, 6}},
        SelectCase{"component.top.CPU0", {}}, SelectCase{"component.top", {}},
        SelectCase{"component.top.[cd]*", {2, 3, 4}},
        // An empty word matches only the empty name.
        SelectCase{"component.top.uart,,framework.*", {5, 16, 0, 1}},
        SelectCase{"all", {0, 1, 2, 3, 4, 5, 6, 16}}, SelectCase{"*", {0, 1, 2, 3, 4, 5, 6, 16}},
        SelectCase{"all,all", {0, 1, 2, 3, 4, 5, 6, 16}}, SelectCase{"5,all", {5, 0, 1, 2, 3, 4, 6, 16}},
        // Cores are components with a true "executesSoftware".
        SelectCase{"components", {2, 3, 4, 5}}, SelectCase{"cores", {2, 3}}, SelectCase{"core", {2}},
        SelectCase{"core,core", {2}}, SelectCase{"cores,core", {2, 3}}, SelectCase{"2,core", {2, 3}},
        SelectCase{" core , 6 ", {2, 6}}));

TEST(SelectInstancesInput, LeavesTheListUnchangedAndCopiesProperties) {
    // A copy, because sampleList() returns a reference to the very list being checked.
    const std::vector<InstanceInfo> before = sampleList();
    const std::vector<InstanceInfo> selected = selectInstances(sampleList(), "cores");
    ASSERT_EQ(selected.size(), 2u);
    // The properties travel with the selected instances, not just their ids and names.
    EXPECT_TRUE(selected[0].properties.at("executesSoftware").getAsBool());
    ASSERT_EQ(sampleList().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(sampleList()[i].instName, before[i].instName);
}

}  // namespace
