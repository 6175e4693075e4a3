// The port-only class of the general-purpose port: a write through the
// wrapper's bus port drives the wrapper's own output, and an input value
// given to the wrapper reaches the masked windows. No simulation runs.
#include <gtest/gtest.h>

#include "framework/protocol/signal_protocols.h"
#include "peripherals/catalog/catalog_factories.h"
#include "peripherals/gpio/gpio_port_only.h"
#include "peripherals/gpio/qwell_gpio.h"
#include "tests/peripherals/rig/input_driver.h"
#include "tests/peripherals/rig/scripted_master.h"
#include "tests/peripherals/rig/value_probe.h"
#include "tests/support/fake_scheduler.h"

namespace {

namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;

enum PortRow : size_t { GPIO_IN, QFXBUS, GPIO_OUT };

TEST(GpioPortOnly, TheWrappersPortsReachThePort) {
    zrk_test::FakeScheduler scheduler;
    loom::ComponentFactory* factory = nms::new_QWELL_GPIO_ComponentFactory();
    {
        nms::MT::Component__QWELL_GPIO wrapper(factory, loom::WrapperOptions{1, {}}, "gpio", "top:gpio",
                                               zrk_test::FakeScheduler::context(), {});
        ASSERT_NE(wrapper.component(), nullptr);
        periph_rig::ValueProbe<nms::Value_45, unsigned int> out;
        wrapper.port(GPIO_OUT)->connectTo(&out.port());
        periph_rig::InputDriver<nms::Value_45> in(wrapper.port(GPIO_IN));
        periph_rig::ScriptedMaster cpu("top:cpu", wrapper.port(QFXBUS));
        cpu.writeChecked("DATA", {0x000}, 0x1234);
        EXPECT_EQ(out.value(), 0x1234u);
        in.drive(0xA5C3u);
        cpu.readChecked("the input through the high window", {0xBFC}, 0xA500);
    }
    factory->release();
}

}  // namespace
