// The builder's getters of the data add-ons: each add-on is created once,
// attached to the builder's instance with its functions registered.
#include <gtest/gtest.h>

#include "tests/opal/builder/builder_test_support.h"

namespace {

using namespace opal_builder_test;

// Whether the instance offers every function of the add-on's table.
template <class Addon>
bool offersFunctionsOf(const OpalInstance& instance) {
    for (const auto& function : Addon::kFunctions) {
        if (!instance.functionDecoder.hasFunction(function.name)) return false;
    }
    return true;
}

template <class Addon>
void expectCreatedOnce(BuilderFixture& fixture, Addon* (OpalInstanceBuilder::*getter)()) {
    EXPECT_FALSE(offersFunctionsOf<Addon>(fixture.target));
    Addon* addon = (fixture.builder.*getter)();
    ASSERT_NE(addon, nullptr);
    EXPECT_EQ((fixture.builder.*getter)(), addon);
    EXPECT_TRUE(offersFunctionsOf<Addon>(fixture.target));
}

TEST(DataAddonGetters, CreateEachAddonOnceOnTheBuildersInstance) {
    BuilderFixture fixture;
    expectCreatedOnce(fixture, &OpalInstanceBuilder::getInstanceMemory);
    expectCreatedOnce(fixture, &OpalInstanceBuilder::getInstanceImage);
    expectCreatedOnce(fixture, &OpalInstanceBuilder::getInstanceImageCallback);
    expectCreatedOnce(fixture, &OpalInstanceBuilder::getInstanceTable);
    expectCreatedOnce(fixture, &OpalInstanceBuilder::getInstanceDisassembler);
    // Answered by the created add-ons.
    EXPECT_EQ(fixture.call("memory_getMemorySpaces").text, "[]");
    EXPECT_EQ(fixture.call("table_getList").text, "[]");
}

}  // namespace
