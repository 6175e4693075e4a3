// A port-only class over a timer: a bus read through the wrapper's own bus
// port reaches the timer's register block. Nothing here runs a simulation.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "peripherals/timer/timer_factories.h"
#include "peripherals/timer/timer_port_only.h"
#include "tests/peripherals/rig/scripted_master.h"
#include "tests/support/fake_scheduler.h"

namespace {

using ZRK_TQB2_Tessel_Z44_UVO_NMS::MT::Component__QWELL_Timer;

constexpr size_t kQfxbusRow = 2;

TEST(TimerPortOnly, AReadThroughTheWrappersBusPortReachesTheTimer) {
    zrk_test::FakeScheduler scheduler;
    loom::ComponentFactory* factory = ZRK_TQB2_Tessel_Z44_UVO_NMS::create_QWELL_Timer_factory();
    {
        Component__QWELL_Timer wrapper(factory, loom::WrapperOptions{1, {}}, "timer", "top:timer",
                                       zrk_test::FakeScheduler::context(), {});
        ASSERT_NE(wrapper.component(), nullptr);
        periph_rig::ScriptedMaster cpu("top:cpu", wrapper.port(kQfxbusRow));
        std::vector<uint8_t> bytes;
        ASSERT_EQ(cpu.read({0xFE0, 1}, bytes), qfx::Tx_Result::OK);
        EXPECT_EQ(bytes, std::vector<uint8_t>{0x22});
        // The timer gives its bus slave a 4 KiB window, which repeats above.
        ASSERT_EQ(cpu.read({0x1FE0, 1}, bytes), qfx::Tx_Result::OK);
        EXPECT_EQ(bytes, std::vector<uint8_t>{0x22});
    }
    factory->release();
}

}  // namespace
