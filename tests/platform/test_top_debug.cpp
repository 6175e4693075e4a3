// The top's debug side: its own adapter made in "configure" with its two
// parameters, its debug-protocol behaviours, its entry among the debug
// interfaces of the tree, and the adapter deleted in "terminate".
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "framework/protocol/loom_control_protocol.h"
#include "platform/top_component.h"
#include "platform/top_factory.h"
#include "platform/top_debug_adapter.h"
#include "tests/support/fake_scheduler.h"

namespace {

using Top = ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__ZRK_TQB2_Tessel_Z44_UVO;

// Builds the whole top through its factory and joins two protocols to it: control, which drives
// the lifecycle, and debug, which asks the debug questions. No test gets an adapter until it
// drives configure itself.
class TopDebug : public ::testing::Test {
protected:
    TopDebug() {
        loom::ComponentFactory* factory = new_ZRK_TQB2_Tessel_Z44_UVO_ComponentFactory();
        component.reset(
            factory->instantiate("ZRK_TQB2_Tessel_Z44_UVO", zrk_test::FakeScheduler::context(), {}));
        // The factory is given back as soon as the component exists, so nothing the tests do later
        // may depend on it.
        factory->release();
        top = dynamic_cast<Top*>(component.get());
        control.connectTo(component->findPort("$control"));
        debug.connectTo(&top->debugProtocolPort());
    }
    // Null before configure and after terminate, so the pointer should be fetched again and not
    // kept across those calls.
    quorix::QEDI* adapter() { return dynamic_cast<quorix::QEDI*>(top->debugInterface()); }

    // Declared before the component, so it is constructed first and destroyed last. The component
    // is built with the fake scheduler's context.
    zrk_test::FakeScheduler scheduler;
    std::unique_ptr<loom::ComponentBase> component;
    // A second view of the object that component owns, for calls the base class does not offer; it
    // must not be deleted.
    Top* top = nullptr;
    loom::LOOMControlProtocol control;
    loom::QEDIProtocol debug;
};

TEST_F(TopDebug, ConfigureMakesTheAdapterWithTheTwoParameters) {
    ASSERT_NE(top, nullptr);
    control.connector.configure({});
    ASSERT_NE(adapter(), nullptr);
    // The cast asks for the top's own adapter class, since the QEDI interface alone would also fit
    // another adapter.
    EXPECT_NE(dynamic_cast<ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__ZRK_TQB2_Tessel_Z44_UVO_QEDI*>(adapter()),
              nullptr);
    quorix::QEDITargetFeatures_t features;
    ASSERT_EQ(adapter()->QEDIGetTargetFeatures(&features), quorix::QEDI_RET_OK);
    EXPECT_STREQ(features.featureName, "ZRK_TQB2_Tessel_Z44_UVO");
    EXPECT_STREQ(features.featureVersion, "1.0");
    EXPECT_EQ(features.extendedTargetFeatureRegisterId, 0u);

    // Room for three records shows that a count of 2 is the full number and not the limit of the
    // buffer.
    quorix::QEDIParameterInfo_t infos[3];
    uint32_t count = 0;
    ASSERT_EQ(adapter()->QEDIGetParameters(0, 3, &count, infos), quorix::QEDI_RET_OK);
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(infos[0].name, "NSC_CFG_0");
    EXPECT_EQ(infos[0].id, 0x10000000u);
    EXPECT_STREQ(infos[1].name, "NSC_CFG_1");
    EXPECT_EQ(infos[1].id, 0x10000001u);

    quorix::QEDIParameterValue_t value;
    // Only the second parameter is written. The first staying false shows that the two ids do not
    // reach the same flag.
    value.parameterId = 0x10000001;
    value.dataType = quorix::QEDI_PARAM_BOOL;
    value.intValue = 1;
    quorix::QEDIFactoryErrorMessage_t error;
    EXPECT_EQ(adapter()->QEDISetParameters(1, &value, &error), quorix::QEDI_RET_OK);
    EXPECT_TRUE(top->nscCfg1());
    EXPECT_FALSE(top->nscCfg0());
    // Cleared before the read, so the 1 expected below has to come from the component.
    value.intValue = 0;
    EXPECT_EQ(adapter()->QEDIGetParameterValues(1, &count, &value), quorix::QEDI_RET_OK);
    EXPECT_EQ(value.intValue, 1);

    loom::InterfaceMap map;
    control.connector.populateQEDIMap(map, "");
    // Only the top's own key is looked up, so further entries in the map do not disturb the check.
    // A missing key makes at() throw, which fails the test.
    EXPECT_EQ(map.at(top->getName()), adapter());

    control.connector.terminate();
    EXPECT_EQ(top->debugInterface(), nullptr);
}

// The functions are called on the component directly, so no configure is needed. Id 0x10000002 is
// the first one after the two that exist.
TEST_F(TopDebug, ParameterFunctionsRefuseUnknownIdsAndMissingValues) {
    uint64_t value = 7;
    testing::internal::CaptureStdout();
    EXPECT_EQ(top->parameter_read_func(0x10000002, &value), 1u);
    EXPECT_EQ(top->parameter_write_func(0, &value), 1u);
    std::string text;
    // Both parameters are booleans, so the text functions treat even their valid ids as undefined.
    EXPECT_EQ(top->parameter_read_string_func(0x10000000, text), 1u);
    EXPECT_EQ(top->parameter_write_string_func(0x10000001, text), 1u);
    EXPECT_EQ(top->parameter_read_func(0x10000000, nullptr), 3u);
    EXPECT_EQ(top->parameter_write_func(0x10000000, nullptr), 3u);
    // Six calls were refused but four lines are expected: a null value pointer under a valid id
    // gives status 3 and prints nothing.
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
    // The refused read and write must leave the caller's variable alone.
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(Top::parameter_name_to_id_func("NSC_CFG_1"), 0x10000001u);
    // The empty name and an unknown name have different results, 0xFFFFFFFF and 0, and neither is
    // the id of a parameter.
    EXPECT_EQ(Top::parameter_name_to_id_func(""), 0xFFFFFFFFu);
    EXPECT_EQ(Top::parameter_name_to_id_func("NSC_CFG_2"), 0u);
}

TEST_F(TopDebug, DebugProtocolBehavioursAnswerPropertiesAndApplications) {
    std::string value = "stale";
    EXPECT_EQ(debug.connector.GetProperty("version", value), quorix::QEDI_RET_OK);
    EXPECT_EQ(value, "1.0");
    // The string still holds "1.0" from the call above, so the empty text checked next shows that
    // a failed query clears it.
    EXPECT_EQ(debug.connector.GetProperty("no_such_key", value), quorix::QEDI_RET_GENERAL_ERROR);
    EXPECT_EQ(value, "");

    debug.connector.LoadApplicationFile("a.elf");
    debug.connector.LoadApplicationFile("b.elf");
    // Loading the same file again adds no second entry, because the result is keyed by file name.
    debug.connector.LoadApplicationFile("a.elf");
    // The entry placed here must survive: the applications are added to the caller's map, each
    // with an empty command line.
    loom::TextMap applications{{"kept", "x"}};
    debug.connector.GetApplicationsAndCommandLineParams(applications);
    EXPECT_EQ(applications, (loom::TextMap{{"a.elf", ""}, {"b.elf", ""}, {"kept", "x"}}));
}

}  // namespace
