/*
 * Presents one counter module as a four-register timer. The constructor creates the clock divider,
 * bus slave and counter and wires them, so that bus accesses travel from qfxbus through the bus
 * slave and the device member to readRegister and writeRegister. These translate between register
 * bits and the counter's getters and setters, and the counter holds the values. After a reset,
 * resetAfterChildren puts the counter into the mode the registers rely on.
 */
#include "peripherals/timer/qwell_timer.h"

#include <iterator>

#include "framework/clock/clock_factories.h"
#include "peripherals/common/identification.h"
#include "peripherals/timer/counter_module.h"
#include "peripherals/timer/timer_factories.h"
#include "peripherals/timer/timer_filters.h"
#include "peripherals/timer/timer_port_only.h"
#include "peripherals/timer/timer_registers.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace {

constexpr uint32_t kEnableBit = 1u << 0;
constexpr uint32_t kInterruptEnableBit = 1u << 3;
constexpr uint32_t kInterruptBit = 1u << 0;

constexpr auto kTimerView = loom::debugViewOf<loom::debugViewCount(kTimerRegisterRows)>(kTimerRegisterRows);

// The constructor creates these children by index, 0 to 2, so the row order must match it.
const loom::GeneratedChildRow kTimerChildren[] = {
    {"clk_div", &loom::createClockDividerFactory, nullptr, nullptr, 0},
    {"busslave", &createTimerBusSlaveFactory,
     &loom::makeParameterFilter<ParameterFilter_busslave_of_QFXBusSlave_to_QWELL_Timer>, kTimerBusSlaveValues,
     std::size(kTimerBusSlaveValues)},
    {"counter", &create_CounterModule_factory, nullptr, nullptr, 0},
};

}  // namespace

const loom::GeneratedTypeInfo Component__QWELL_Timer::kType = {"QWELL_Timer", "Peripheral",
                                                               "VELK Timer Module"};

const loom::GeneratedTypeRow Component__QWELL_Timer::kRow = {
    &kType,
    nullptr,
    0,
    kTimerChildren,
    std::size(kTimerChildren),
    &loom::constructGenerated<Component__QWELL_Timer>};

const loom::LeafDescription Component__QWELL_Timer::kLeaf = {
    &kRow, {}, nullptr, 0, kTimerView.data(), kTimerView.size(), &kQWELL_TimerPorts};

Component__QWELL_Timer::Component__QWELL_Timer(const char* qualifiedName, loom::SimulationEngine* engine,
                                               const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf) {
    loom::ComponentBase* clkDiv = createChild(kRow.children[0]);
    loom::ComponentBase* busslave = createChild(kRow.children[1]);
    // The register routines and resetAfterChildren use this pointer without a null test, so it
    // must be set before the first access or reset.
    counter = &createChildAs<Component__CounterModule>(kRow.children[2]);

    publishMasterPort("irq_out", &irq_out);
    publishSlavePort("clock", &clock);
    publishSlavePort("qfxbus", &qfxbus);

    qfxbus.connectTo(busslave->findPort("qfxbus_s"));
    busslave->findPort("device")->connectTo(&device.port);
    counter->findPort("intr_out")->connectTo(&irq_out);
    clock.connectTo(clkDiv->findPort("clk_in"));
    clkDiv->findPort("clk_out")->connectTo(counter->findPort("clk_in"));
    applyOwnParameters();
}

Component__QWELL_Timer::~Component__QWELL_Timer() = default;

// After the children's reset: a periodic count without interrupt.
void Component__QWELL_Timer::resetAfterChildren(int) {
    counter->setLoadRegister(0);
    // No register write changes the periodic mode, so this call is what makes the count start
    // again at each zero. It follows the children's reset so that the counter's own reset cannot
    // undo it.
    counter->setPeriodic(1);
    counter->setInterruptEnable(0);
}

uint32_t Component__QWELL_Timer::readRegister(uint32_t offset) {
    const uint32_t word = offset & ~uint32_t{3};
    if (loom::periph::isIdentificationOffset(word))
        return loom::periph::identificationRegister(kTimerIdentity, word);
    switch (word) {
        case TimerControl:
            // The value is rebuilt from the counter's two flags, so the other bits are lost: after
            // a write of 0xF the register reads 0x9.
            return (counter->getEnabled() ? kEnableBit : 0) |
                   (counter->getInterruptEnable() ? kInterruptEnableBit : 0);
        case TimerValue:
            return counter->getValue();
        case TimerReload:
            return counter->getLoad();
        case TimerStatusIntClr:
            // This is the raw state, so a zero that was reached shows here even with the interrupt
            // disabled.
            return counter->getRawInterrupt() ? kInterruptBit : 0;
        default:
            return 0;
    }
}

// Only exact register offsets match: a write to 0x009 is dropped, while a read there answers
// TimerReload.
void Component__QWELL_Timer::writeRegister(uint32_t offset, uint32_t value) {
    switch (offset) {
        case TimerControl:
            // The enable goes to the counter before the interrupt enable, the order the register
            // table documents; keep the two in step.
            counter->setEnabled((value & kEnableBit) != 0);
            counter->setInterruptEnable((value & kInterruptEnableBit) != 0);
            break;
        // Both offsets set the reload value, so the count has no write path of its own.
        case TimerValue:
        case TimerReload:
            counter->setLoadRegister(value);
            break;
        case TimerStatusIntClr:
            // A value with bit 0 clear, such as 0x2, leaves the interrupt as it is.
            if (value & kInterruptBit) counter->clearInterrupt();
            break;
        default:
            break;
    }
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
