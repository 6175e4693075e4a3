// Accessors through which components hand register and parameter access to
// their debug interface, and the parameter objects of type descriptions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "debug/core/qedi_parameter.h"
#include "debug/core/qedi_tables.h"

namespace {

// Checks that access slots start unset, forward arguments and results once bound, and that a
// parameter's clone keeps its info, user word and availability condition. Component and Derived
// give the slots something to call: the base echoes the id and the override negates it, so a
// result shows which one ran. The clone test changes an environment variable, which is state of
// the whole process.
class Component {
public:
    virtual ~Component() = default;
    virtual AccessFuncResult readParameter(uint32_t id, int64_t& out) {
        out = id;
        return 0;
    }
    AccessFuncResult writeText(uint32_t id, const std::string& in) {
        last = std::to_string(id) + "=" + in;
        return 12;
    }
    std::string last;
};

class Derived : public Component {
public:
    AccessFuncResult readParameter(uint32_t id, int64_t& out) override {
        // The cast comes before the minus: negating the unsigned 3 would wrap to 4294967293
        // instead of giving -3.
        out = -static_cast<int64_t>(id);
        return 5;
    }
};

TEST(QEDIAccessor, BoundMembersAreCalledAndVirtualOnesDispatchAtCallTime) {
    Derived component;
    loom::QEDIParameterAccess access;
    EXPECT_FALSE(access.readInt.isSet());
    EXPECT_FALSE(access.writeString.isSet());

    // Both the member pointer and the object pointer are of the base type, so the 5 and -3 below
    // can only come from virtual dispatch at the call.
    access.readInt =
        decltype(access.readInt)::bind<&Component::readParameter>(static_cast<Component*>(&component));
    access.writeString = decltype(access.writeString)::bind<&Component::writeText>(&component);
    ASSERT_TRUE(access.readInt.isSet());
    int64_t value = 0;
    EXPECT_EQ(access.readInt(3, value), 5u);
    EXPECT_EQ(value, -3);
    EXPECT_EQ(access.writeString(9, "on"), 12u);
    EXPECT_EQ(component.last, "9=on");
    EXPECT_FALSE(access.readString.isSet());
}

TEST(QEDIAccessor, RegisterTableEntryDefaultsToNoCompoundAndNoDwarfIndex) {
    loom::QEDIRegisterTableEntry entry;
    EXPECT_EQ(entry.compoundRegisterNumber, -1);
    EXPECT_EQ(entry.dwarfIndex, -1);
    EXPECT_FALSE(entry.read.isSet() || entry.readViaPointer.isSet() || entry.writeString.isSet());
}

TEST(QEDIParameter, CloneCopiesInfoUserWordAndCondition) {
    const std::string longName(1500, 'n');
    BasicQEDIParameter parameter(longName.c_str(), 3, "depth", 1, 0, 64, 16, "",
                                 "ZRK_TEST_PARAMETER_CONDITION");
    int word = 0;
    parameter.setUserWord(&word);
    EXPECT_EQ(parameter.info().id, 0u);
    // Of the 1500 characters 1023 are kept, which leaves the last byte of the field for the
    // terminator.
    EXPECT_EQ(std::string(parameter.info().name), longName.substr(0, 1023));

    // A value inherited from the environment would make the first availability check fail.
    unsetenv("ZRK_TEST_PARAMETER_CONDITION");
    const auto copy = parameter.clone();
    EXPECT_EQ(copy->userWord(), &word);
    EXPECT_EQ(copy->info().maxValue, 64);
    EXPECT_FALSE(copy->isAvailable());
    setenv("ZRK_TEST_PARAMETER_CONDITION", "", 1);
    // The same copy changes its answer, so the condition is looked up at the call and not stored
    // when cloning.
    EXPECT_TRUE(copy->isAvailable());
    unsetenv("ZRK_TEST_PARAMETER_CONDITION");

    BasicQEDIParameter unconditional("x", 2, "", 0, 0, 1, 0, "", nullptr);
    EXPECT_TRUE(unconditional.isAvailable());
}

}  // namespace
