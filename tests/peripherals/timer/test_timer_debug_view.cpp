// What a tool sees of the counter module and the timers without running
// them: the property texts that set each type apart, and the registers of the
// debug view that "configure" sets up, "ETFR" last.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug/core/qedi.h"
#include "framework/composite/leaf_component.h"
#include "peripherals/timer/timer_factories.h"
#include "tests/peripherals/rig/component_under_test.h"
#include "tests/support/etfr_register.h"
#include "tests/support/fake_scheduler.h"

namespace {

using namespace ZRK_TQB2_Tessel_Z44_UVO_NMS;

struct ViewCase {
    loom::ComponentFactory* (*make)();
    const char* typeName;
    const char* category;
    const char* description;
    const char* hidden;
    // The registers of group "Default", in order.
    std::vector<std::string> registers;
    // The bus slave is shown through its filter.
    bool filteredBusSlave;
};

const ViewCase kViews[] = {
    {&create_CounterModule_factory,
     "CounterModule",
     "Other",
     "Internal component used by BT841 Timer module",
     "1",
     {},
     false},
    {&create_QWELL_Timer_factory,
     "QWELL_Timer",
     "Peripheral",
     "VELK Timer Module",
     "0",
     {"TimerControl", "TimerValue", "TimerReload", "TimerStatusIntClr"},
     true},
    {&create_QWELL_DualTimer_factory,
     "QWELL_DualTimer",
     "Peripheral",
     "VELK Dual-Timer Module",
     "0",
     {"Timer1Load", "Timer1Value", "Timer1Control", "Timer1IntClr", "Timer1RIS", "Timer1MIS", "Timer1BGLoad",
      "Timer2Load", "Timer2Value", "Timer2Control", "Timer2IntClr", "Timer2RIS", "Timer2MIS", "Timer2BGLoad"},
     true},
};

// The names of the registers in the first group named `group`: the own
// groups come before those imported from the children.
std::vector<std::string> registersOf(quorix::QEDI& qedi, const std::string& group) {
    quorix::QEDIRegisterGroup_t groups[4];
    uint32_t groupCount = 0;
    EXPECT_EQ(qedi.QEDIGetRegisterGroups(0, 4, &groupCount, groups), quorix::QEDI_RET_OK);
    std::vector<std::string> names;
    for (uint32_t g = 0; g < groupCount; ++g) {
        if (group != groups[g].name) continue;
        std::vector<quorix::QEDIRegisterInfo_t> infos(groups[g].registerCount);
        uint32_t count = 0;
        EXPECT_EQ(
            qedi.QEDIGetRegisterMap(groups[g].groupId, 0, groups[g].registerCount, &count, infos.data()),
            quorix::QEDI_RET_OK);
        for (uint32_t i = 0; i < count; ++i) names.emplace_back(infos[i].name);
        break;
    }
    return names;
}

TEST(TimerDebugView, PropertiesNameEachTypeAndHideOnlyTheCounter) {
    zrk_test::FakeScheduler scheduler;
    for (const ViewCase& c : kViews) {
        SCOPED_TRACE(c.typeName);
        periph_rig::ComponentUnderTest dut(c.make(), "top:dut", {}, zrk_test::FakeScheduler::context());
        auto& getProperty = dut.drive().getProperty;
        EXPECT_EQ(getProperty("component_name"), c.typeName);
        EXPECT_EQ(getProperty("component_type"), c.category);
        EXPECT_EQ(getProperty("description"), c.description);
        EXPECT_EQ(getProperty("hidden"), c.hidden);
        EXPECT_EQ(getProperty("version"), "11.22.38");
    }
}

TEST(TimerDebugView, ConfigureListsTheOwnRegistersBeforeEtfrAndProxiesTheFilteredBusSlave) {
    zrk_test::FakeScheduler scheduler;
    periph_rig::installRigAdapterMaker();
    for (const ViewCase& c : kViews) {
        SCOPED_TRACE(c.typeName);
        periph_rig::ComponentUnderTest dut(c.make(), "top:dut", {}, zrk_test::FakeScheduler::context());
        dut.configure();
        quorix::QEDI& qedi = dut.debugView().target();
        EXPECT_EQ(registersOf(qedi, "Default"), c.registers);
        EXPECT_EQ(registersOf(qedi, "ExtendedTargetFeatureRegisterGroup"), std::vector<std::string>{"ETFR"});
        EXPECT_EQ(zrk_test::extendedTargetFeatureRegisterName(qedi), "ETFR");
        const auto& proxies = dut.as<loom::LeafComponent>().childParameterProxies();
        EXPECT_EQ(proxies.find("busslave") != nullptr, c.filteredBusSlave);
    }
}

}  // namespace
