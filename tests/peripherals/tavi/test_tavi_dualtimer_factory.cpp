// The four-timer block as a tool sees it: its factory's own entry and each
// dual timer's entries under "tavi_dualtimer<k>" (the bus slave and the bus
// masters add none), version "1.0", a component made through it whose
// parameter functions know no id, and its debug view.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "debug/core/qedi.h"
#include "peripherals/tavi/tavi_dualtimer.h"
#include "peripherals/timer/timer_factories.h"
#include "tests/peripherals/rig/component_under_test.h"
#include "tests/support/fake_scheduler.h"

namespace {

namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;

// Owns a factory for the length of a test and gives it back through release() rather than delete,
// also when a failed ASSERT leaves the test early.
struct Factory {
    explicit Factory(loom::ComponentFactory* made) : factory(made) {}
    ~Factory() { factory->release(); }
    loom::ComponentFactory* factory;
};

// Compares the block's entries with those of a separate dual timer factory, so the expected
// children come from the dual timer itself and not from a copied list.
TEST(TaviDualTimerFactory, OwnEntryThenEachDualTimersFive) {
    Factory tavi(nms::create_TAVI_DualTimer_factory());
    Factory dual(nms::create_QWELL_DualTimer_factory());
    const uint32_t perTimer = dual.factory->getNumberOfEntries();
    ASSERT_EQ(perTimer, 5u);
    // One entry for the block and five for each of four dual timers: 1 + 4 * 5 = 21.
    ASSERT_EQ(tavi.factory->getNumberOfEntries(), 21u);

    const loom::ComponentInstanceInfo* own = tavi.factory->getEntry(0);
    EXPECT_EQ(own->instancePath, "");
    EXPECT_EQ(own->parameterCount, 0u);
    EXPECT_STREQ(own->targetInfo->targetName, "TAVI_DualTimer");
    EXPECT_STREQ(own->targetInfo->version, "1.0");
    EXPECT_STREQ(own->targetInfo->description, "");
    EXPECT_STREQ(own->targetInfo->classification, "");

    for (uint32_t k = 0; k < 4; ++k) {
        for (uint32_t j = 0; j < perTimer; ++j) {
            const loom::ComponentInstanceInfo* expected = dual.factory->getEntry(j);
            // Entry 0 is the block's own, so dual timer k starts at 1 + 5k. For k = 2 and j = 3
            // that is entry 14.
            const loom::ComponentInstanceInfo* entry = tavi.factory->getEntry(1 + perTimer * k + j);
            const std::string prefix = "tavi_dualtimer" + std::to_string(k);
            // The dual timer's own entry has an empty path, so it becomes the bare prefix, with no
            // trailing dot.
            EXPECT_EQ(entry->instancePath,
                      expected->instancePath.empty() ? prefix : prefix + "." + expected->instancePath);
            EXPECT_EQ(entry->parameterCount, expected->parameterCount) << entry->instancePath;
        }
    }
    // 21 is the first index past the end and answers null.
    EXPECT_EQ(tavi.factory->getEntry(21), nullptr);
}

TEST(TaviDualTimerFactory, InstantiatedComponentKnowsNoParameter) {
    zrk_test::FakeScheduler scheduler;
    Factory tavi(nms::create_TAVI_DualTimer_factory());
    // Declared after the scheduler and the factory, so the component is destroyed before either of
    // them.
    std::unique_ptr<loom::ComponentBase> component(
        tavi.factory->instantiate("board:tavi_dualtimer", zrk_test::FakeScheduler::context(), {}));
    auto* block = dynamic_cast<nms::Component__TAVI_DualTimer*>(component.get());
    ASSERT_NE(block, nullptr);
    uint64_t value = 0;
    std::string text;
    // The parameter functions report unknown ids on standard output, so capturing starts before
    // the calls whose messages are compared.
    testing::internal::CaptureStdout();
    // Each call uses a different id, which ties each captured message to its own function. An
    // unknown id answers 1.
    EXPECT_EQ(block->parameter_read_func(0x10000001, &value), 1u);
    EXPECT_EQ(block->parameter_write_func(0x10000002, &value), 1u);
    EXPECT_EQ(block->parameter_read_string_func(0x10000003, text), 1u);
    EXPECT_EQ(block->parameter_write_string_func(0x10000004, text), 1u);
    // A null value pointer answers 3 instead of 1, even though the id is unknown too. It adds no
    // message: the captured text holds just the four from above.
    EXPECT_EQ(block->parameter_read_func(0x10000001, nullptr), 3u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "error: Component__TAVI_DualTimer::parameter_read_func: undefined parameter id '0x10000001'\n"
              "error: Component__TAVI_DualTimer::parameter_write_func: undefined parameter id '0x10000002'\n"
              "error: Component__TAVI_DualTimer::parameter_read_string_func: undefined parameter id "
              "'0x10000003'\n"
              "error: Component__TAVI_DualTimer::parameter_write_string_func: undefined parameter id "
              "'0x10000004'\n");
    // An empty name gives the all-ones id, while a name the block doesn't know gives 0. These
    // lookups run after the capture has ended, so their output isn't compared.
    EXPECT_EQ(block->parameter_name_to_id_func(""), 0xFFFFFFFFu);
    EXPECT_EQ(block->parameter_name_to_id_func("size"), 0u);
    // Samples the first and last of the numbered ports, along with the clock and the bus.
    for (const char* port : {"irq_out0", "irq_out7", "clock", "qfxbus", "timer0", "timer3"})
        EXPECT_NE(block->findPort(port), nullptr) << port;
}

TEST(TaviDualTimerFactory, DebugViewHasNoRegistersButShowsTheDualTimers) {
    zrk_test::FakeScheduler scheduler;
    // Installed before the component is made, as the debug views used below depend on an adapter.
    periph_rig::installRigAdapterMaker();
    periph_rig::ComponentUnderTest dut(nms::create_TAVI_DualTimer_factory(), "board:tavi_dualtimer", {},
                                       zrk_test::FakeScheduler::context());
    // The properties are read before configure(), so they must be available that early.
    auto& getProperty = dut.drive().getProperty;
    EXPECT_EQ(getProperty("component_name"), "TAVI_DualTimer");
    EXPECT_EQ(getProperty("component_type"), "");
    EXPECT_EQ(getProperty("description"), "");
    dut.configure();
    quorix::QEDITargetFeatures_t features;
    ASSERT_EQ(dut.debugView().target().QEDIGetTargetFeatures(&features), quorix::QEDI_RET_OK);
    EXPECT_EQ(features.extendedTargetFeatureRegisterId, 0u);
    EXPECT_STREQ(features.featureVersion, "1.0");
    // A child's view is found by its full instance name, built here from the component's own name.
    const std::string own = dut.component().getName();
    for (int k = 0; k < 4; ++k) {
        const std::string child = own + ".tavi_dualtimer" + std::to_string(k);
        // Reaching a register by name in each child shows that the dual timers have debug views of
        // their own, although the block has none of these registers.
        EXPECT_EQ(dut.debugView(child).readRegister("Timer1Control"), 0u) << child;
    }
    // The bus slave has no factory entry, yet it must still appear among the child parameter
    // proxies.
    EXPECT_NE(dut.as<loom::LeafComponent>().childParameterProxies().find("busslave"), nullptr);
}

}  // namespace
