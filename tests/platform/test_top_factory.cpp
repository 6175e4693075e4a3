// The interim top factory: its metadata, the parameters it fixes and the
// values it hands to each child.
#include "debug/core/factory_handle.h"
#include "platform/top_children.h"
#include "platform/top_factory.h"

#include "debug/core/qedi_target_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ZRK_TQB2_Tessel_Z44_UVO_NMS;

// The handle is a member, so each test works on a factory of its own.
class TopFactoryTest : public ::testing::Test {
protected:
    // Gives the names in the order the entry lists them. For an unknown path it records a failure
    // and returns an empty list; the extra test of entry in the loop is needed because EXPECT_NE
    // does not stop the function.
    std::vector<std::string> parameterNames(const std::string& path) {
        const loom::ComponentInstanceInfo* entry = factory_->findEntry(path);
        EXPECT_NE(entry, nullptr) << path;
        std::vector<std::string> names;
        for (uint32_t i = 0; entry && i < entry->parameterCount; ++i)
            names.push_back(entry->parameterInfos[i].name);
        return names;
    }

    loom::FactoryHandle factory_{new_ZRK_TQB2_Tessel_Z44_UVO_ComponentFactory()};
};

TEST_F(TopFactoryTest, TopEntryFirstThenChildrenInChildOrder) {
    std::vector<std::string> paths;
    for (uint32_t i = 0; i < factory_->getNumberOfEntries(); ++i)
        paths.push_back(factory_->getEntry(i)->instancePath);
    // Stops the test before front() is called, which is undefined on an empty vector.
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front(), "");
    EXPECT_STREQ(factory_->getEntry(0)->targetInfo->targetName, "ZRK_TQB2_Tessel_Z44_UVO");
    std::vector<std::string> order;
    for (const char* child : {"cpu0", "cpu1", "clk25Mhz", "clk25khz"}) order.push_back(child);
    std::vector<std::string> found;
    // Filtering keeps the order of the factory's entries, so the result equals the list only if
    // the four children appear once each and in that sequence. Entries for other children are left
    // out of the comparison.
    std::copy_if(paths.begin(), paths.end(), std::back_inserter(found), [&](const std::string& p) {
        return std::find(order.begin(), order.end(), p) != order.end();
    });
    EXPECT_EQ(found, order);
}

// The top and the processors are compared with their full lists, so NUMIRQ and master_id cannot
// slip in. For the dividers only mul and div are counted, which leaves room for other published
// names.
TEST_F(TopFactoryTest, FixedParametersAreNotPublished) {
    EXPECT_EQ(parameterNames(""), (std::vector<std::string>{"NSC_CFG_0", "NSC_CFG_1"}));
    for (const char* cpu : {"cpu0", "cpu1"})
        EXPECT_EQ(parameterNames(cpu), (std::vector<std::string>{"INITNSVTOR", "INITSVTOR", "SAU"})) << cpu;
    for (const char* divider : {"clk25Mhz", "clk25khz"}) {
        const std::vector<std::string> names = parameterNames(divider);
        EXPECT_EQ(
            std::count(names.begin(), names.end(), "mul") + std::count(names.begin(), names.end(), "div"), 0)
            << divider;
    }
}

TEST_F(TopFactoryTest, NamesTheValueOfEachFixedParameter) {
    // The fixed values are reached through a separate interface of the same factory object.
    // Casting to a reference throws if the factory does not implement it.
    auto& fixed = dynamic_cast<rvx::rvx_fixed_parameters&>(*factory_);
    const std::pair<const char*, const char*> cases[] = {
        {"cpu0.NUMIRQ", "232"},  {"cpu1.NUMIRQ", "64"},        {"cpu0.master_id", "0"},
        {"cpu1.master_id", "1"}, {"clk25Mhz.mul", "25000000"}, {"clk25khz.mul", "25000"},
        {"clk25khz.div", "1"},
    };
    for (const auto& [path, value] : cases) {
        // EXPECT_STREQ would report a null as well, but stopping here ends the test at the first
        // path that has no value.
        ASSERT_NE(fixed.fixed_parameter_value(path), nullptr) << path;
        EXPECT_STREQ(fixed.fixed_parameter_value(path), value) << path;
    }
    // Null answers whatever is not a fixed parameter: a published one, one of the top's own, a
    // child without a parameter, an unknown child, a path with a part too many, and the empty
    // path.
    for (const char* free : {"cpu0.SAU", "NSC_CFG_0", "cpu0", "cpu2.NUMIRQ", "cpu0.NUMIRQ.x", ""})
        EXPECT_EQ(fixed.fixed_parameter_value(free), nullptr) << free;
}

// Returns a reference into the static table. An unknown name throws, so a misspelt child fails the
// test instead of yielding some other row.
const top_child& childNamed(const std::string& name) {
    for (size_t i = 0; i < kTopChildCount; ++i) {
        if (name == kTopChildren[i].instance) return kTopChildren[i];
    }
    throw std::runtime_error("no child " + name);
}

// A child's value is settled in three steps: a fixed value first, then the one given under
// "child.parameter", then the default. For cpu0 the given NUMIRQ of 5 loses to the fixed 232,
// INITSVTOR takes the given 64, and SAU falls back to 8.
TEST(TopChildParameters, FixedValuesWinAndDefaultsFillTheGaps) {
    const loom::Params given = {{"cpu0.NUMIRQ", "5"},    {"cpu0.INITSVTOR", "64"}, {"cpu1.SAU", "2"},
                                {"cpu1.master_id", "9"}, {"clk25Mhz.mul", "3"},    {"NSC_CFG_0", "1"}};
    EXPECT_EQ(
        child_parameters(given, childNamed("cpu0")),
        (loom::Params{
            {"INITNSVTOR", "0"}, {"INITSVTOR", "64"}, {"NUMIRQ", "232"}, {"SAU", "8"}, {"master_id", "0"}}));
    // The 64 given to cpu0 does not carry over, so cpu1 has the default INITSVTOR of 268435456,
    // which is 0x10000000. NSC_CFG_0 has no child prefix and appears in no child's map.
    EXPECT_EQ(child_parameters(given, childNamed("cpu1")), (loom::Params{{"INITNSVTOR", "0"},
                                                                         {"INITSVTOR", "268435456"},
                                                                         {"NUMIRQ", "64"},
                                                                         {"SAU", "2"},
                                                                         {"master_id", "1"}}));
    EXPECT_EQ(child_parameters(given, childNamed("clk25Mhz")),
              (loom::Params{{"div", "1"}, {"mul", "25000000"}}));
    EXPECT_EQ(child_parameters(given, childNamed("clk25khz")),
              (loom::Params{{"div", "1"}, {"mul", "25000"}}));
    // A child without parameters gets an empty map, whatever was given for the others.
    EXPECT_EQ(child_parameters(given, childNamed("masterclock")), loom::Params{});
}

}  // namespace
