// The UART's port-only class: accesses through the wrapper's own bus port
// reach the UART's registers, and the UART's outputs reach the wrapper's.
// Nothing here runs a simulation.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "peripherals/catalog/catalog_factories.h"
#include "peripherals/uart/qwell_uart.h"
#include "peripherals/uart/uart_port_only.h"
#include "tests/peripherals/rig/scripted_master.h"
#include "tests/peripherals/rig/signal_probe.h"
#include "tests/support/fake_scheduler.h"

namespace {

namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;

// Row numbers for wrapper.port(). They count up from 0, so TX_OVR_INT is row 3, and the order here
// must match the order of the wrapper's ports.
enum PortRow : size_t { QFXBUS, TX_INT, RX_INT, TX_OVR_INT };

TEST(UartPortOnly, TheWrappersPortsReachTheUart) {
    zrk_test::FakeScheduler scheduler;
    loom::ComponentFactory* factory = nms::new_QWELL_UART_ComponentFactory();
    {
        nms::MT::Component__QWELL_UART wrapper(factory, loom::WrapperOptions{1, {}}, "uart", "top:uart",
                                               zrk_test::FakeScheduler::context(), {});
        ASSERT_NE(wrapper.component(), nullptr);
        periph_rig::SignalProbe txOvrInt;
        // Connected before the first access, so the probe is in place when the writes below change
        // the output.
        wrapper.port(TX_OVR_INT)->connectTo(&txOvrInt.port());
        periph_rig::ScriptedMaster cpu("top:cpu", wrapper.port(QFXBUS));
        cpu.readChecked("PID0 through the wrapper", {0xFE0}, 0x21);
        cpu.writeChecked("transmit overrun interrupt", {0x008}, 0x10);
        cpu.writeChecked("first", {0x000}, 'a');
        // No simulated time passes after the first write, so 'a' is still pending when 'b'
        // arrives; the overrun must reach the probe within this call.
        cpu.writeChecked("second", {0x000}, 'b');
        EXPECT_EQ(txOvrInt.level(), loom::SignalState::Asserted);
    }
    // The block above has already destroyed the master, the probe and the wrapper, so the wrapper
    // never outlives its factory.
    factory->release();
}

}  // namespace
