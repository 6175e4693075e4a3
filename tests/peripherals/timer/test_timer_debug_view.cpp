// What a tool sees of the counter module and the timers without running
// them: the property texts that set each type apart, and the registers of the
// debug view that "configure" sets up, "ETFR" last.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "debug/adapter/generated_adapter_maker.h"
#include "debug/core/component_factory.h"
#include "debug/core/qedi.h"
#include "framework/composite/leaf_component.h"
#include "framework/protocol/loom_control_protocol.h"
#include "peripherals/timer/timer_factories.h"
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
    uint32_t etfrId;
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
     0},
    {&create_QWELL_Timer_factory,
     "QWELL_Timer",
     "Peripheral",
     "VELK Timer Module",
     "0",
     {"TimerControl", "TimerValue", "TimerReload", "TimerStatusIntClr"},
     1,
     true},
    {&create_QWELL_DualTimer_factory,
     "QWELL_DualTimer",
     "Peripheral",
     "VELK Dual-Timer Module",
     "0",
     {"Timer1Load", "Timer1Value", "Timer1Control", "Timer1IntClr", "Timer1RIS", "Timer1MIS", "Timer1BGLoad",
      "Timer2Load", "Timer2Value", "Timer2Control", "Timer2IntClr", "Timer2RIS", "Timer2MIS", "Timer2BGLoad"},
     1,
     true},
};

// One instance of a case's type, driven as its parent would.
class Instance {
public:
    explicit Instance(const ViewCase& c) {
        loom::ComponentFactory* factory = c.make();
        component_.reset(factory->instantiate("top:dut", zrk_test::FakeScheduler::context(), {}));
        factory->release();
        control.connectTo(component_->findPort("$control"));
    }

    loom::ComponentBase& component() { return *component_; }
    loom::LOOMControlProtocol control;

private:
    std::unique_ptr<loom::ComponentBase> component_;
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
        Instance instance(c);
        auto& getProperty = instance.control.connector.getProperty;
        EXPECT_EQ(getProperty("component_name"), c.typeName);
        EXPECT_EQ(getProperty("component_type"), c.category);
        EXPECT_EQ(getProperty("description"), c.description);
        EXPECT_EQ(getProperty("hidden"), c.hidden);
        EXPECT_EQ(getProperty("version"), "11.22.38");
    }
}

TEST(TimerDebugView, ConfigureListsTheOwnRegistersBeforeEtfrAndProxiesTheFilteredBusSlave) {
    zrk_test::FakeScheduler scheduler;
    glr::installDebugAdapterMaker();
    for (const ViewCase& c : kViews) {
        SCOPED_TRACE(c.typeName);
        Instance instance(c);
        instance.control.connector.configure({});
        auto& shell = dynamic_cast<loom::LeafComponent&>(instance.component());
        auto* qedi = dynamic_cast<quorix::QEDI*>(shell.debugInterface());
        ASSERT_NE(qedi, nullptr);
        EXPECT_EQ(registersOf(*qedi, "Default"), c.registers);
        EXPECT_EQ(registersOf(*qedi, "ExtendedTargetFeatureRegisterGroup"), std::vector<std::string>{"ETFR"});
        quorix::QEDITargetFeatures_t features;
        ASSERT_EQ(qedi->QEDIGetTargetFeatures(&features), quorix::QEDI_RET_OK);
        EXPECT_EQ(features.extendedTargetFeatureRegisterId, c.etfrId);
        loom::InterfaceMap map;
        instance.control.connector.populateQEDIMap(map, "");
        EXPECT_EQ(shell.childParameterProxies().find("busslave") != nullptr, c.filteredBusSlave);
        instance.control.connector.terminate();
    }
}

}  // namespace
