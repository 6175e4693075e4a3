// The GPIO loop-back fixture from its factories, without a clock: the
// container with drivers on its GPIO inputs and probes on the lines it
// exports, and a connection test on its own where its stored state shows.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/composite/leaf_component.h"
#include "framework/protocol/signal_protocols.h"
#include "peripherals/catalog/catalog_factories.h"
#include "peripherals/gpio_fixture/gpio1_connection_test.h"
#include "peripherals/gpio_fixture/gpio_port_transfer.h"
#include "tests/peripherals/rig/component_under_test.h"
#include "tests/peripherals/rig/input_driver.h"
#include "tests/peripherals/rig/signal_probe.h"
#include "tests/peripherals/rig/value_probe.h"
#include "tests/support/fake_scheduler.h"

namespace {

namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;
using loom::SignalState;
using Levels = std::vector<SignalState>;

// Gives GPIO values to the fixture and checks which board and interrupt lines they reach. A GPIO 0
// value drives warm reset, CPU halt and NMI, and its bits 13:11 select an interrupt line; a later
// GPIO 1 value sends its low 16 bits to that line one after another, bit 0 first. A test therefore
// drives GPIO 0 before GPIO 1. The probes record equal levels again, so the counts are of drives,
// not of changes. Without GPIO_test_enable the values are stored and no line is driven.
constexpr SignalState A = SignalState::Asserted;
constexpr SignalState R = SignalState::Released;

using IrqProbe = periph_rig::ValueProbe<nms::StateSignal_45, SignalState>;

// The levels a probe was driven with since the last call.
template <class Probe>
Levels drivenSince(Probe& probe, size_t& seen) {
    // Works for both probe types, since each holds its changes as pairs with the level second. The
    // caller owns the mark, which must start at 0 and stay with one probe, as it is moved to the
    // end of that probe's list.
    Levels levels;
    for (size_t i = seen; i < probe.changes.size(); ++i) levels.push_back(probe.changes[i].second);
    seen = probe.changes.size();
    return levels;
}

// The interrupt lines of every selector value.
constexpr int kIrqLines[] = {9, 10, 11, 12, 33, 34, 35};

// One container with probes on its exported lines and a driver on each GPIO input. The component
// is declared before the drivers because their initializers ask it for its ports.
class Fixture {
public:
    explicit Fixture(const loom::Params& params)
        : dut(nms::new_GPIO_Connection_Test_ComponentFactory(), "top:GPIO_connection_test", params,
              zrk_test::FakeScheduler::context()) {
        dut.port("warm_reset_test")->connectTo(&warmReset.port());
        dut.port("cpu_halt_test")->connectTo(&cpuHalt.port());
        dut.port("ext_nmi_test")->connectTo(&nmi.port());
        // The line number is part of the port name, as in ext_irq_test[9], and each probe is filed
        // under the same number, so a test can look up a line directly.
        for (int line : kIrqLines) {
            irq[line] = std::make_unique<IrqProbe>(R);
            dut.port("ext_irq_test[" + std::to_string(line) + "]")->connectTo(&irq[line]->port());
        }
        // Starting comes last, with the probes already connected, so a drive during start-up would
        // upset the exact counts that the tests expect.
        dut.start();
    }

    // Groups the levels by line and not by time: two GPIO 0 values without a call between them
    // give two warm reset levels, then two for CPU halt, then two for NMI. Each line needs its own
    // mark.
    Levels board(size_t& warm, size_t& halt, size_t& nmiSeen) {
        Levels levels = drivenSince(warmReset, warm);
        for (SignalState s : drivenSince(cpuHalt, halt)) levels.push_back(s);
        for (SignalState s : drivenSince(nmi, nmiSeen)) levels.push_back(s);
        return levels;
    }
    // Adds up the drives on the connected interrupt lines, so one GPIO 1 value counts 16 when a
    // line is selected.
    size_t irqCalls() const {
        size_t calls = 0;
        for (const auto& line : irq) calls += line.second->changes.size();
        return calls;
    }

    zrk_test::FakeScheduler scheduler;
    periph_rig::ComponentUnderTest dut;
    periph_rig::SignalProbe warmReset, cpuHalt, nmi;
    std::map<int, std::unique_ptr<IrqProbe>> irq;
    periph_rig::InputDriver<nms::Value_45> gpio0{dut.port("GPIO0_Out")};
    periph_rig::InputDriver<nms::Value_45> gpio1{dut.port("GPIO1_Out")};
};

class EnabledFixture : public ::testing::Test {
protected:
    // GoogleTest builds a new object for each test, so neither a selector nor a mark carries over
    // from one test to the next.
    Fixture fixture{{{"GPIO_test_enable", "true"}}};

    // The levels driven on warm reset, CPU halt and NMI since the last call,
    // in that order.
    Levels boardLines() { return fixture.board(warm_, halt_, nmi_); }

private:
    size_t warm_ = 0, halt_ = 0, nmi_ = 0;
};

TEST_F(EnabledFixture, Gpio0BitsTenFourteenAndFifteenDriveTheBoardLines) {
    // 0x8400 has bits 15 and 10 set and bit 14 clear, which leaves CPU halt the one released line.
    fixture.gpio0.drive(0x8400u);
    EXPECT_EQ(boardLines(), (Levels{A, R, A}));
    fixture.gpio0.drive(0x10000u);
    EXPECT_EQ(boardLines(), (Levels{R, R, R})) << "bits 31:16 are ignored";
    fixture.gpio0.drive(0x10000u);
    EXPECT_EQ(boardLines(), (Levels{R, R, R})) << "the same value drives again";
    EXPECT_EQ(fixture.irqCalls(), 0u) << "a GPIO 0 value drives no interrupt line";
}

TEST_F(EnabledFixture, Gpio1DrivesTheSelectedLineSixteenTimes) {
    fixture.gpio0.drive(0x2800u);
    EXPECT_EQ(fixture.irqCalls(), 0u) << "a new selector alone drives nothing";
    fixture.gpio1.drive(0x8000u);
    // Bit 15 is sent last, so 0x8000 gives 15 released levels and then an asserted one. The value
    // 0x0001 below gives the reverse and leaves the line released.
    Levels expected(15, R);
    expected.push_back(A);
    size_t seen = 0;
    EXPECT_EQ(drivenSince(*fixture.irq[10], seen), expected);
    fixture.gpio1.drive(0x0001u);
    expected.assign(16, R);
    expected[0] = A;
    EXPECT_EQ(drivenSince(*fixture.irq[10], seen), expected);
    EXPECT_EQ(fixture.irqCalls(), 32u);
}

TEST_F(EnabledFixture, EachSelectorChoosesItsLineAndTheOldLineKeepsItsState) {
    const struct {
        uint32_t selector;
        int line;
    } choices[] = {{1, 33}, {2, 34}, {3, 35}, {4, 9}, {5, 10}, {6, 11}, {7, 12}};
    for (const auto& choice : choices) {
        fixture.gpio0.drive(choice.selector << 11);
        // The line ends asserted because bit 15 goes out last. The total after the loop, 7 * 16 =
        // 112, shows that choosing another line sends no release to the old one.
        fixture.gpio1.drive(0x8000u);
        EXPECT_EQ(fixture.irq[choice.line]->changes.size(), 16u) << choice.line;
        EXPECT_EQ(fixture.irq[choice.line]->value(), A) << choice.line;
    }
    EXPECT_EQ(fixture.irqCalls(), 16u * std::size(choices)) << "each line driven only while chosen";
    fixture.gpio0.drive(0u);
    fixture.gpio1.drive(0xFFFFu);
    EXPECT_EQ(fixture.irqCalls(), 16u * std::size(choices)) << "selector 0 drives nothing";
}

TEST_F(EnabledFixture, ResetKeepsTheSelectorAndInitClearsIt) {
    fixture.gpio0.drive(4u << 11);
    fixture.dut.drive().reset(0);
    fixture.gpio1.drive(0x1u);
    EXPECT_EQ(fixture.irq[9]->changes.size(), 16u);
    fixture.dut.drive().init();
    fixture.gpio1.drive(0x1u);
    EXPECT_EQ(fixture.irqCalls(), 16u);
}

TEST(GpioFixture, DisabledStoresValuesAndDrivesNothing) {
    // With no parameters given the enable has its default, which is off.
    Fixture fixture{{}};
    fixture.gpio0.drive(0xFFFFu);
    fixture.gpio1.drive(0xFFFFu);
    EXPECT_TRUE(fixture.warmReset.changes.empty());
    EXPECT_TRUE(fixture.cpuHalt.changes.empty());
    EXPECT_TRUE(fixture.nmi.changes.empty());
    EXPECT_EQ(fixture.irqCalls(), 0u);
}

TEST(GpioFixture, TheContainersEnableReplacesTheChildrens) {
    // Each case sets the children against the container. The container's value wins, and so does
    // its default of off when it gives none: the second case drives nothing although both children
    // are enabled. The first also shows that "1" counts as true.
    const struct {
        loom::Params params;
        bool drives;
    } cases[] = {
        {{{"GPIO_test_enable", "1"},
          {"GPIO0_port_trans.GPIO_test_enable", "false"},
          {"GPIO1_port_test.GPIO_test_enable", "false"}},
         true},
        {{{"GPIO0_port_trans.GPIO_test_enable", "true"}, {"GPIO1_port_test.GPIO_test_enable", "true"}},
         false},
    };
    for (const auto& c : cases) {
        Fixture fixture{c.params};
        fixture.gpio0.drive(0x2000u | (1u << 11));
        fixture.gpio1.drive(0x1u);
        EXPECT_EQ(fixture.nmi.changes.empty(), !c.drives);
        EXPECT_EQ(fixture.irqCalls(), c.drives ? 16u : 0u);
    }
}

TEST(GpioFixture, AConnectionTestFollowsGpio0WhileDisabled) {
    zrk_test::FakeScheduler scheduler;
    periph_rig::ComponentUnderTest dut(nms::new_GPIO1_Connection_Test_ComponentFactory(), "top:test", {},
                                       zrk_test::FakeScheduler::context());
    dut.start();
    auto& test = dut.as<nms::Component__GPIO1_Connection_Test>();
    periph_rig::InputDriver<nms::Value_45> gpio0(dut.port("GPIO0_Out"));
    periph_rig::InputDriver<nms::Value_45> gpio1(dut.port("GPIO1_Out"));
    // Bits 13:11 all set give selector 7. The component is disabled here, yet it stores both
    // values; reset leaves the selector alone, and init clears both.
    gpio0.drive(0xFFFFu);
    gpio1.drive(0x1234u);
    EXPECT_EQ(test.selector(), 7u);
    EXPECT_EQ(test.gpio1Value(), 0x1234u);
    dut.drive().reset(0);
    EXPECT_EQ(test.selector(), 7u);
    dut.drive().init();
    EXPECT_EQ(test.selector(), 0u);
    EXPECT_EQ(test.gpio1Value(), 0u);
}

TEST(GpioFixture, PortTransferStoresTheLastValueAndHasOneParameter) {
    zrk_test::FakeScheduler scheduler;
    periph_rig::ComponentUnderTest dut(nms::new_GPIO_Port_Transfer_ComponentFactory(), "top:trans",
                                       {{"GPIO_test_enable", "true"}}, zrk_test::FakeScheduler::context());
    dut.start();
    auto& transfer = dut.as<nms::Component__GPIO_Port_Transfer>();
    periph_rig::SignalProbe line0;
    dut.port("GPIO_out_port[0]")->connectTo(&line0.port());
    // The driver is a temporary that lasts for this statement, enough for one value. Bit 16 is
    // kept in the stored value, unlike on the lines, where the upper half has no effect.
    periph_rig::InputDriver<nms::Value_45>(dut.port("GPIO_Out")).drive(0x10001u);
    EXPECT_EQ(transfer.lastValue(), 0x10001u);
    EXPECT_EQ(line0.changes.size(), 1u) << "unbound lines are skipped";
    uint64_t value = 0;
    // The calls here show the return codes: 0 for success, 3 for a null result pointer and 1 for
    // an unknown id. An enable of true reads as 1.
    EXPECT_EQ(transfer.parameter_read_func(0x10000066, &value), 0u);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(transfer.parameter_read_func(0x10000066, nullptr), 3u);
    // Capture begins just before the failing call, so the text compared is that call's message
    // alone; fetching the text also ends the capture.
    testing::internal::CaptureStdout();
    EXPECT_EQ(transfer.parameter_read_func(0x10000067, &value), 1u);
    EXPECT_EQ(
        testing::internal::GetCapturedStdout(),
        "error: Component__GPIO_Port_Transfer::parameter_read_func: undefined parameter id '0x10000067'\n");
    EXPECT_EQ(transfer.parameter_name_to_id_func("GPIO_test_enable"), 0x10000066u);
    EXPECT_EQ(transfer.parameter_name_to_id_func(""), 0xFFFFFFFFu);
    // An unknown name gives 0, so 0 must not be taken for a parameter's id.
    EXPECT_EQ(transfer.parameter_name_to_id_func("other"), 0u);
}

TEST(GpioFixture, ConfigureProxiesBothChildren) {
    zrk_test::FakeScheduler scheduler;
    periph_rig::installRigAdapterMaker();
    periph_rig::ComponentUnderTest dut(nms::new_GPIO_Connection_Test_ComponentFactory(), "top:fixture", {},
                                       zrk_test::FakeScheduler::context());
    dut.configure();
    const auto& proxies = dut.as<loom::LeafComponent>().childParameterProxies();
    // The proxies are found by the children's names, the same ones that prefix a child's
    // parameter, as in GPIO0_port_trans.GPIO_test_enable.
    EXPECT_NE(proxies.find("GPIO0_port_trans"), nullptr);
    EXPECT_NE(proxies.find("GPIO1_port_test"), nullptr);
    EXPECT_EQ(dut.debugView().readParameter("GPIO_test_enable"), 0);
}

}  // namespace
