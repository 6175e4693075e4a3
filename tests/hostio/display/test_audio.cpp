// The audio stub from its factory behind a bus master: reads of 0 and
// ignored writes of every width, for debug accesses too; and the size of the
// bus-slave windows that the audio stub and the touch screen create.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bus/slave/bus_slave.h"
#include "hostio/display/display_port_only.h"
#include "hostio/display/tqb2_audio.h"
#include "hostio/display/tqb2_touchscreen.h"
#include "tests/peripherals/rig/component_under_test.h"
#include "tests/peripherals/rig/scripted_master.h"
#include "tests/support/fake_scheduler.h"

namespace {

namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;
using periph_rig::Access;

// Builds components from their factories on a fake scheduler and reaches them as a bus master
// would. The access test configures and starts the stub, then reads, writes all ones and reads
// again at each offset, so a stored write would show up as a nonzero value. The window test starts
// nothing and inspects the bus slave found among the component's children. The last test reads
// through port 0 of a wrapper to show that it leads to the same stub.
TEST(Audio, ReadsAreZeroAndWritesAreIgnored) {
    zrk_test::FakeScheduler scheduler;
    periph_rig::ComponentUnderTest dut(nms::makeTQB2AudioFactory(), "top:tqb2_audio", {},
                                       zrk_test::FakeScheduler::context());
    dut.configure();
    dut.start();
    periph_rig::ScriptedMaster cpu("top:cpu", dut.port("qfxbus"));
    // The widths run from one to eight bytes. The access at 0xFFC covers the last word of the 4
    // KiB window, since 0xFFC + 4 = 0x1000.
    const Access accesses[] = {
        {0x000, 4},
        {0x7F3, 1},
        {0xFFC, 4},
        {0x102, 2},
        {0x008, 8},
        {0x010, 4, 1, periph_rig::DEBUG},
        {0x011, 1, 1, periph_rig::DEBUG},
    };
    for (const Access& access : accesses) {
        const std::string at = "offset " + std::to_string(access.address);
        cpu.readChecked("read at " + at, access, 0);
        cpu.writeChecked("write at " + at, access, 0xFFFFFFFF);
        cpu.readChecked("read after the write at " + at, access, 0);
    }
}

TEST(DisplayBusSlaves, TheAudioWindowStays4KiBWhateverTheUserGives) {
    zrk_test::FakeScheduler scheduler;
    // Each parameter name starts with the child's instance name. The audio stub keeps 4096
    // although 16 is given, while the touch screen takes the 256 it is given.
    const struct {
        const char* name;
        loom::ComponentFactory* (*makeFactory)();
        loom::Params given;
        uint64_t size;
    } cases[] = {
        {"audio stub, nothing given", nms::makeTQB2AudioFactory, {}, 4096},
        {"audio stub, size given", nms::makeTQB2AudioFactory, {{"busslave.size", "16"}}, 4096},
        {"touch screen, its map unchanged",
         nms::makeTQB2TouchScreenFactory,
         {{"qfxbusslave.size", "256"}},
         256},
    };
    for (const auto& c : cases) {
        periph_rig::ComponentUnderTest dut(c.makeFactory(), "top:display", c.given,
                                           zrk_test::FakeScheduler::context());
        const auto& children = dut.as<loom::CompositeComponent>().children();
        // A single child must exist before front() is used, and that child is then required to be
        // the bus slave.
        ASSERT_EQ(children.count(), 1u) << c.name;
        auto* slave = dynamic_cast<qfx::BusSlave*>(children.list().front());
        ASSERT_NE(slave, nullptr) << c.name;
        EXPECT_EQ(slave->size(), c.size) << c.name;
    }
}

TEST(AudioPortOnly, TheWrappersBusPortReachesTheStub) {
    zrk_test::FakeScheduler scheduler;
    // The test releases this factory itself, after the inner block has destroyed the wrapper built
    // from it.
    loom::ComponentFactory* factory = nms::makeTQB2AudioFactory();
    {
        nms::MT::Component__TQB2_Audio wrapper(factory, loom::WrapperOptions{1, {}}, "audio", "top:audio",
                                               zrk_test::FakeScheduler::context(), {});
        ASSERT_NE(wrapper.component(), nullptr);
        periph_rig::ScriptedMaster cpu("top:cpu", wrapper.port(0));
        cpu.readChecked("through the wrapper", {0x20}, 0);
    }
    factory->release();
}

}  // namespace
