// The top's glue over children that are test doubles: its parameter
// functions and the id of a name, its properties through "getProperty" and
// "GetProperty", the applications it records, and the debug adapter of
// "configure" released by "terminate".
#include <gtest/gtest.h>

#include <string>

#include "debug/adapter/generated_adapter_maker.h"
#include "framework/protocol/loom_control_protocol.h"
#include "tests/platform/top/top_fixture.h"

namespace {

using namespace top_test;

class TopControl : public ::testing::Test {
protected:
    // The members are initialized before this body runs, so the top and its doubles already exist
    // when the two protocols are connected to its ports. The adapter maker is installed here so
    // that it is in place before a test calls configure.
    TopControl() {
        glr::installDebugAdapterMaker();
        control.connectTo(top->findPort("$control"));
        debug.connectTo(&top->debugProtocolPort());
    }

    // Declared ahead of the protocols so that it is destroyed after them; they are connected to
    // its ports.
    std::unique_ptr<Top> top = makeTop();
    loom::LOOMControlProtocol control;
    loom::QEDIProtocol debug;
};

TEST_F(TopControl, ParameterFunctionsServeTheTwoFlagsAndRefuseEverythingElse) {
    uint64_t value = 7;
    std::string text;
    testing::internal::CaptureStdout();
    // Result 1 means the id is not served. The flags have numeric access only, so the string
    // functions refuse even 0x10000000 and 0x10000001.
    EXPECT_EQ(top->parameter_read_func(0x10000002, &value), 1u);
    EXPECT_EQ(top->parameter_write_func(0, &value), 1u);
    EXPECT_EQ(top->parameter_read_string_func(0x10000000, text), 1u);
    EXPECT_EQ(top->parameter_write_string_func(0x10000001, text), 1u);
    // A known id with a null pointer gives 3 and prints nothing: the captured output holds just
    // the four lines of the refusals above.
    EXPECT_EQ(top->parameter_read_func(0x10000000, nullptr), 3u);
    EXPECT_EQ(top->parameter_write_func(0x10000000, nullptr), 3u);
    EXPECT_EQ(
        testing::internal::GetCapturedStdout(),
        "error: Component__ZRK_TQB2_Tessel_Z44_UVO::parameter_read_func: undefined parameter id "
        "'0x10000002'\n"
        "error: Component__ZRK_TQB2_Tessel_Z44_UVO::parameter_write_func: undefined parameter id "
        "'0x00000000'\n"
        "error: Component__ZRK_TQB2_Tessel_Z44_UVO::parameter_read_string_func: undefined parameter id "
        "'0x10000000'\n"
        "error: Component__ZRK_TQB2_Tessel_Z44_UVO::parameter_write_string_func: undefined parameter id "
        "'0x10000001'\n");
    // The refused read left the caller's variable as it was.
    EXPECT_EQ(value, 7u);

    // A flag keeps only whether the written number was zero, so 2 reads back as 1. The other flag
    // stays 0.
    const uint64_t two = 2;
    EXPECT_EQ(top->parameter_write_func(0x10000000, &two), 0u);
    EXPECT_EQ(top->parameter_read_func(0x10000000, &value), 0u);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(top->parameter_read_func(0x10000001, &value), 0u);
    EXPECT_EQ(value, 0u);
}

// Case matters, and an unknown name gives 0, which is no flag's id. The empty name is set apart
// with 0xFFFFFFFF.
TEST_F(TopControl, ParameterIdsAreFoundByTheExactName) {
    const std::pair<const char*, uint32_t> cases[] = {
        {"NSC_CFG_0", 0x10000000u}, {"NSC_CFG_1", 0x10000001u}, {"nsc_cfg_0", 0u},
        {"NSC_CFG_2", 0u},          {"", 0xFFFFFFFFu},
    };
    for (const auto& [name, id] : cases) EXPECT_EQ(top->parameter_id_from_name(name), id) << name;
}

TEST_F(TopControl, PropertiesAreAnsweredFromTheTable) {
    EXPECT_EQ(control.connector.getProperty("version"), "1.0");
    EXPECT_EQ(control.connector.getProperty("executes_software"), "0");
    EXPECT_EQ(control.connector.getProperty("no_such_key"), "");
    // Starts with old text to show that a failed lookup empties the output as well as returning 1.
    std::string value = "stale";
    EXPECT_EQ(debug.connector.GetProperty("component_name", value), 0u);
    EXPECT_EQ(value, "ZRK_TQB2_Tessel_Z44_UVO");
    EXPECT_EQ(debug.connector.GetProperty("no_such_key", value), 1u);
    EXPECT_EQ(value, "");
}

// The top's processors are not configured here, so no debug interface below
// it says it runs software: the load is refused.
TEST_F(TopControl, ALoadThatNothingBelowTakesIsRefused) {
    debug.connector.LoadApplicationFile("image.elf");
    // The stale entry shows that the call replaces the map's contents. An empty result then means
    // the refused file was not recorded.
    loom::TextMap applications{{"stale", "x"}};
    debug.connector.GetApplicationsAndCommandLineParams(applications);
    EXPECT_EQ(applications, loom::TextMap());
}

TEST_F(TopControl, TerminateReleasesTheAdapterOnceAndThenOnlyForwards) {
    control.connector.configure({});
    // Fatal on failure, since the comparison with the map below would mean nothing if both were
    // null.
    ASSERT_NE(top->debugInterface(), nullptr);
    loom::InterfaceMap map;
    control.connector.populateQEDIMap(map, "");
    EXPECT_EQ(map.at("ZRK_TQB2_Tessel_Z44_UVO"), top->debugInterface());
    control.connector.terminate();
    EXPECT_EQ(top->debugInterface(), nullptr);
    // The adapter is already gone at this point; a repeated terminate must cope with that and
    // leave the pointer null.
    control.connector.terminate();
    EXPECT_EQ(top->debugInterface(), nullptr);
}

}  // namespace
