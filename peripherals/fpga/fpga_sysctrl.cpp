/*
 * Connects a register block for LEDs, buttons, an LCD and time counters to the simulated bus and
 * board. Bus accesses pass through a bus-slave child to the device port, whose handlers forward
 * them to registers_; the helpers for clock, button, LED and LCD reach the outside ports and
 * tolerate unconnected ones. A second path keeps time: the input clock runs through a divider
 * child into a one-shot counter, whose expiry calls tick, which advances the registers and arms
 * the counter again. The constructor creates the children before wiring them, and the first tick
 * is armed once they are initialised.
 */
#include "peripherals/fpga/fpga_sysctrl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "framework/clock/clock_factories.h"
#include "framework/composite/leaf_factory.h"
#include "framework/composite/leaf_table.h"
#include "framework/connect/behaviour_binding.h"
#include "peripherals/common/register_lanes.h"
#include "peripherals/fpga/fpga_sysctrl_filter.h"
#include "peripherals/fpga/fpga_sysctrl_port_only.h"
#include "peripherals/timer/counter_module.h"
#include "peripherals/timer/timer_factories.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

// The tick's counter: enabled, periodic, one-shot, interrupt disabled, no
// prescale, 16-bit; 10 cycles of the divided clock without a clock rate.
constexpr uint32_t TICK_CONTROL = 0xC1;
constexpr uint32_t TICK_LOAD = 10;
constexpr double TICKS_PER_SECOND = 100;
// The largest load of a 16-bit counter. At 100 ticks per second it is reached when the divided
// clock runs at 6,553,500 Hz; above that, ticks come too often.
constexpr double TICK_LOAD_MAX = 0xFFFF;

// The ratio the divider is given: cycles of the divided clock are the input
// clock's times the multiplier over the divider.
struct DividerRatio {
    double multiplier;
    double divider;
};
// Parsed from the same constants that the divider child receives, so the load calculation follows
// any change to them. The static is filled on the first call and reused afterwards.
const DividerRatio& dividerRatio() {
    static const DividerRatio ratio{std::strtod(kFpgaClockDividerValues[0].constant, nullptr),
                                    std::strtod(kFpgaClockDividerValues[1].constant, nullptr)};
    return ratio;
}

// These values index kChildren, so both have to keep the same order.
enum ChildIndex { CLOCK_DIVIDER, BUS_SLAVE, TICK_COUNTER };

const loom::GeneratedChildRow kChildren[] = {
    {"clockdivider", &loom::createClockDividerFactory,
     &loom::makeParameterFilter<ParameterFilter_clockdivider_of_ClockDivider_to_FPGA_SysCtrl>,
     kFpgaClockDividerValues, std::size(kFpgaClockDividerValues)},
    {"qfxbusslave", &createTimerBusSlaveFactory, nullptr, nullptr, 0},
    {"callBack100HzCounter", &create_CounterModule_factory, nullptr, nullptr, 0},
};

// A debugger writes every register through the bus's routine.
constexpr auto kFpgaDebugView =
    loom::debugViewOf<loom::debugViewCount(loom::periph::kFpgaSysCtrlRegisterRows)>(
        loom::periph::kFpgaSysCtrlRegisterRows);

}  // namespace

const loom::GeneratedTypeInfo Component__FPGA_SysCtrl::kType = {"FPGA_SysCtrl", "Peripheral",
                                                                "FPGA SysCtrl timers LEDs and switches."};

const loom::GeneratedTypeRow Component__FPGA_SysCtrl::kRow = {
    &kType, nullptr, 0, kChildren, std::size(kChildren), &loom::constructGenerated<Component__FPGA_SysCtrl>};

const loom::LeafDescription Component__FPGA_SysCtrl::kLeaf = {
    &kRow, {}, nullptr, 0, kFpgaDebugView.data(), kFpgaDebugView.size(), &kFpgaSysCtrlPorts};

ZRK_DEFINE_LEAF_FACTORY(FPGA_SysCtrl, Component__FPGA_SysCtrl::kRow)

Component__FPGA_SysCtrl::Component__FPGA_SysCtrl(const char* qualifiedName, loom::SimulationEngine* engine,
                                                 const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf) {
    loom::ComponentBase* divider = createChild(kChildren[CLOCK_DIVIDER]);
    loom::ComponentBase* busSlave = createChild(kChildren[BUS_SLAVE]);
    // Kept as a typed pointer because armTick calls the counter's own methods, while the other
    // children are needed just for wiring.
    callBack100HzCounter_ = &createChildAs<Component__CounterModule>(kChildren[TICK_COUNTER]);

    loom::bindBehaviour<&Component__FPGA_SysCtrl::read>(device.connector.read, this);
    loom::bindBehaviour<&Component__FPGA_SysCtrl::write>(device.connector.write, this);
    // Debug accesses share the handlers of normal ones, so a debugger's read or write has the same
    // effects on the registers.
    loom::bindBehaviour<&Component__FPGA_SysCtrl::read>(device.connector.debugRead, this);
    loom::bindBehaviour<&Component__FPGA_SysCtrl::write>(device.connector.debugWrite, this);
    loom::bindBehaviour<&Component__FPGA_SysCtrl::buttonSetValue>(FPGA_BUTTON.connector.setValue, this);
    loom::bindBehaviour<&Component__FPGA_SysCtrl::buttonGetValue>(FPGA_BUTTON.connector.getValue, this);
    loom::bindBehaviour<&Component__FPGA_SysCtrl::tick>(CallBack100Hz.connector.signal, this);

    publishSlavePort("clock", &clock);
    publishSlavePort("qfxBus", &qfxBus);
    publishMasterPort("FPGA_LED", &FPGA_LED);
    publishMasterPort("FPGA_BUTTON", &FPGA_BUTTON);
    publishMasterPort("LCD_CS", &LCD_CS);
    publishMasterPort("LCD_RESET", &LCD_RESET);

    qfxBus.connectTo(busSlave->findPort("qfxbus_s"));
    busSlave->findPort("device")->connectTo(&device);
    clock.connectTo(divider->findPort("clk_in"));
    divider->findPort("clk_out")->connectTo(callBack100HzCounter_->findPort("clk_in"));
    // Joins the counter's timer callback group: the expiry reaches both.
    CallBack100Hz.connectTo(callBack100HzCounter_->findPort("timer_callback_handler"));
    counterControl_.connectTo(callBack100HzCounter_->findPort("$control"));

    applyOwnParameters();
}

Component__FPGA_SysCtrl::~Component__FPGA_SysCtrl() = default;

// The result is OK whatever the address, so an access to an unknown offset is left to registers_
// and does not become a bus error here.
qfx::Tx_Result Component__FPGA_SysCtrl::read(qfx::ReadTransaction tx) {
    loom::periph::answerRegisterRead(tx, registers_.read(tx.getAddress()));
    return qfx::Tx_Result::OK;
}

qfx::Tx_Result Component__FPGA_SysCtrl::write(qfx::WriteTransaction tx) {
    registers_.write(tx.getAddress(), loom::periph::writtenRegisterValue(tx));
    return qfx::Tx_Result::OK;
}

uint64_t Component__FPGA_SysCtrl::clockTicks() {
    // Without a clock no time passes.
    if (clock.connector.currentTicks.isUnbound()) return 0;
    return clock.connector.currentTicks();
}

// An empty result means that no button source is connected, which differs from a connected one
// reporting 0.
std::optional<uint32_t> Component__FPGA_SysCtrl::buttonValue() {
    if (FPGA_BUTTON.connector.getValue.isUnbound()) return std::nullopt;
    return FPGA_BUTTON.connector.getValue();
}

void Component__FPGA_SysCtrl::driveLed(uint32_t value) {
    if (!FPGA_LED.connector.setValue.isUnbound()) FPGA_LED.connector.setValue(value);
}

// Each line is checked separately, so a board that connects just one of them still gets it driven.
void Component__FPGA_SysCtrl::driveLcd(loom::SignalState lcdReset, loom::SignalState lcdChipSelect) {
    if (!LCD_RESET.connector.setValue.isUnbound()) LCD_RESET.connector.setValue(lcdReset);
    if (!LCD_CS.connector.setValue.isUnbound()) LCD_CS.connector.setValue(lcdChipSelect);
}

// The counter is one-shot: without arming it again here, this would be the last tick.
unsigned int Component__FPGA_SysCtrl::tick() {
    registers_.tick();
    armTick();
    return 0;
}

// The load is written on each round because it can differ from tick to tick. The restart comes
// last so that the counter starts with the new control and load values.
void Component__FPGA_SysCtrl::armTick() {
    callBack100HzCounter_->setControl(TICK_CONTROL);
    callBack100HzCounter_->setLoadRegister(nextTickLoad());
    callBack100HzCounter_->restart();
}

// Carries the fraction of a cycle from tick to tick so that the average rate stays right. With a
// divided clock of 32768 Hz a tick is 327.68 cycles: the loads are 327, 328, 328, 327, with 0.68,
// 0.36, 0.04 and 0.72 carried over.
uint32_t Component__FPGA_SysCtrl::nextTickLoad() {
    const double rate = clock.connector.rateInHz.isUnbound() ? 0.0 : clock.connector.rateInHz();
    // Written as a negated comparison so that a NaN rate takes the fallback too, along with zero
    // and negative ones.
    if (!(rate > 0.0)) return TICK_LOAD;
    // Multiplied first, so that whole rates give whole cycles exactly.
    const DividerRatio& ratio = dividerRatio();
    tickCycles_ += rate * ratio.multiplier / ratio.divider / TICKS_PER_SECOND;
    // A divided clock below 100 Hz would give a load of 0, so at least one cycle is used.
    const double whole = std::clamp(std::floor(tickCycles_), 1.0, TICK_LOAD_MAX);
    // When the load was raised to 1 the difference is negative and becomes 0; when it was capped,
    // at most one cycle is kept. Neither case builds up a debt for later ticks.
    tickCycles_ = std::clamp(tickCycles_ - whole, 0.0, 1.0);
    return static_cast<uint32_t>(whole);
}

// The counter is reset before it is armed, as a later reset could undo the arming. Clearing the
// carried fraction makes each start produce the same sequence of loads.
void Component__FPGA_SysCtrl::initAfterChildren() {
    registers_.start();
    if (!counterControl_.connector.reset.isUnbound()) counterControl_.connector.reset(0);
    tickCycles_ = 0;
    armTick();
}

// Touches the registers alone: the running counter and the carried fraction stay as they are. The
// reset argument is ignored.
void Component__FPGA_SysCtrl::resetOwnState(int) {
    registers_.reset();
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
