// The debug view of each protection component built from its factory: the
// generic "ETFR" register alone, with id 0.
#include <gtest/gtest.h>

#include "peripherals/catalog/catalog_factories.h"
#include "protection_bench.h"

namespace {

using namespace protection_test;

// Builds each component from its factory, configures it without starting it, and queries its debug
// target as a debugger would. The adapter maker is installed and the scheduler created before the
// loop, ahead of the first component.
TEST(ProtectionDebugView, OnlyTheGenericRegister) {
    periph_rig::installRigAdapterMaker();
    zrk_test::FakeScheduler scheduler;
    for (loom::ComponentFactory* (*make)() :
         {&nms::new_TarnSS_PeripheralProtectionController_ComponentFactory,
          &nms::new_LabellerIdauSecurity_ComponentFactory, &nms::new_SecurityModifier_ComponentFactory}) {
        periph_rig::ComponentUnderTest dut(make(), "top:dut", {}, zrk_test::FakeScheduler::context());
        dut.configure();
        quorix::QEDI& qedi = dut.debugView().target();
        SCOPED_TRACE(dut.drive().getProperty("component_name"));
        quorix::QEDIRegisterGroup_t groups[4];
        uint32_t groupCount = 0;
        // Room for four groups, so a second one would show in the count. The asserts stop the test
        // before `groups[0]` is used when the count is wrong.
        ASSERT_EQ(qedi.QEDIGetRegisterGroups(0, 4, &groupCount, groups), quorix::QEDI_RET_OK);
        ASSERT_EQ(groupCount, 1u);
        ASSERT_EQ(groups[0].registerCount, 1u);
        quorix::QEDIRegisterInfo_t info;
        uint32_t count = 0;
        ASSERT_EQ(qedi.QEDIGetRegisterMap(groups[0].groupId, 0, 1, &count, &info), quorix::QEDI_RET_OK);
        EXPECT_STREQ(info.name, "ETFR");
        EXPECT_EQ(info.registerId, 0u);
    }
}

}  // namespace
