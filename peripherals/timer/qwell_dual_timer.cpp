/*
 * Builds a peripheral from five child components and turns register accesses into calls on one of
 * two counter modules. An access enters at qfxbus, passes through the bus slave to the device
 * member and arrives at readRegister or writeRegister, which let counterAt choose the counter and
 * then decode the offset within that timer's bank. No register value is stored here: the counters
 * hold the state. The counter pointers are set in the constructor, so no register access may come
 * before it has finished.
 */
#include "peripherals/timer/qwell_dual_timer.h"

#include <iterator>

#include "framework/clock/clock_factories.h"
#include "peripherals/common/identification.h"
#include "peripherals/timer/counter_module.h"
#include "peripherals/timer/dual_timer_registers.h"
#include "peripherals/timer/timer_factories.h"
#include "peripherals/timer/timer_filters.h"
#include "peripherals/timer/timer_port_only.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace {

// The two banks start one stride apart and both end at BGLoad, so timer 1 covers 0x00 to 0x18 and
// timer 2 covers 0x20 to 0x38.
constexpr uint32_t kTimer1First = Timer1Load;
constexpr uint32_t kTimer2First = kDualTimerStride;
constexpr uint32_t kTimerLast = Timer1BGLoad;
constexpr uint32_t kIntClrReadValue = 0xFF;

constexpr auto kDualTimerView =
    loom::debugViewOf<loom::debugViewCount(kDualTimerRegisterRows)>(kDualTimerRegisterRows);

// The constructor picks these rows by position, and clk_div1 stands before clk_div0. Moving a row
// without changing the indices there would create the wrong child.
const loom::GeneratedChildRow kDualTimerChildren[] = {
    {"clk_div1", &loom::createClockDividerFactory, nullptr, nullptr, 0},
    {"clk_div0", &loom::createClockDividerFactory, nullptr, nullptr, 0},
    {"busslave", &createTimerBusSlaveFactory,
     &loom::makeParameterFilter<ParameterFilter_busslave_of_QFXBusSlave_to_QWELL_DualTimer>,
     kTimerBusSlaveValues, std::size(kTimerBusSlaveValues)},
    {"counter0", &create_CounterModule_factory, nullptr, nullptr, 0},
    {"counter1", &create_CounterModule_factory, nullptr, nullptr, 0},
};

}  // namespace

const loom::GeneratedTypeInfo Component__QWELL_DualTimer::kType = {"QWELL_DualTimer", "Peripheral",
                                                                   "VELK Dual-Timer Module"};

const loom::GeneratedTypeRow Component__QWELL_DualTimer::kRow = {
    &kType,
    nullptr,
    0,
    kDualTimerChildren,
    std::size(kDualTimerChildren),
    &loom::constructGenerated<Component__QWELL_DualTimer>};

const loom::LeafDescription Component__QWELL_DualTimer::kLeaf = {
    &kRow, {}, nullptr, 0, kDualTimerView.data(), kDualTimerView.size(), &kQWELL_DualTimerPorts};

Component__QWELL_DualTimer::Component__QWELL_DualTimer(const char* qualifiedName,
                                                       loom::SimulationEngine* engine,
                                                       const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf) {
    loom::ComponentBase* clkDiv1 = createChild(kRow.children[0]);
    loom::ComponentBase* clkDiv0 = createChild(kRow.children[1]);
    loom::ComponentBase* busslave = createChild(kRow.children[2]);
    counter0 = &createChildAs<Component__CounterModule>(kRow.children[3]);
    counter1 = &createChildAs<Component__CounterModule>(kRow.children[4]);

    publishSlavePort("qfxbus", &qfxbus);
    publishSlavePort("clock", &clock);
    publishSlavePortIndexed("timer_en", &timer_en[0], 0);
    publishSlavePortIndexed("timer_en", &timer_en[1], 1);
    publishMasterPort("irq_out0", &irq_out0);
    publishMasterPort("irq_out1", &irq_out1);

    qfxbus.connectTo(busslave->findPort("qfxbus_s"));
    busslave->findPort("device")->connectTo(&device.port);
    counter0->findPort("intr_out")->connectTo(&irq_out0);
    counter1->findPort("intr_out")->connectTo(&irq_out1);
    clock.connectTo(clkDiv1->findPort("clk_in"));
    clock.connectTo(clkDiv0->findPort("clk_in"));
    // The pairing by number is made here: divider 0 takes timer_en[0] and feeds counter0, divider
    // 1 takes timer_en[1] and feeds counter1. A swap would let one timer's rate change the other's
    // count.
    clkDiv0->findPort("clk_out")->connectTo(counter0->findPort("clk_in"));
    clkDiv1->findPort("clk_out")->connectTo(counter1->findPort("clk_in"));
    timer_en[0].connectTo(clkDiv0->findPort("rate"));
    timer_en[1].connectTo(clkDiv1->findPort("rate"));
    applyOwnParameters();
}

Component__QWELL_DualTimer::~Component__QWELL_DualTimer() = default;

// The first test needs no lower bound because timer 1's bank starts at 0. Gaps give null: 0x18 is
// counter0, 0x1C nothing, 0x20 counter1, 0x3C nothing.
Component__CounterModule* Component__QWELL_DualTimer::counterAt(uint32_t word) const {
    if (word <= kTimer1First + kTimerLast) return counter0;
    if (word >= kTimer2First && word <= kTimer2First + kTimerLast) return counter1;
    return nullptr;
}

uint32_t Component__QWELL_DualTimer::readRegister(uint32_t offset) {
    const uint32_t word = offset & ~uint32_t{3};
    // Identification is tested first, because counterAt returns null for these offsets and they
    // would read 0.
    if (loom::periph::isIdentificationOffset(word))
        return loom::periph::identificationRegister(kDualTimerIdentity, word);
    Component__CounterModule* counter = counterAt(word);
    if (counter == nullptr) return 0;
    // A read of 0x2A is rounded down to 0x28, belongs to counter1, and 0x28 % 0x20 leaves 0x08,
    // the control register.
    switch (word % kDualTimerStride) {  // timer 2's as timer 1's
        case Timer1Load:
            return counter->getLoad();
        case Timer1Value:
            return counter->getValue();
        case Timer1Control:
            return counter->getControl();
        case Timer1IntClr:
            return kIntClrReadValue;
        case Timer1RIS:
            return counter->getRawInterrupt() ? 1 : 0;
        case Timer1MIS:
            return counter->getMaskedInterrupt() ? 1 : 0;
        case Timer1BGLoad:
            return counter->getBackgroundLoad();
        default:
            return 0;
    }
}

// The offset is not rounded down as in a read: a write to 0x09 finds counter0 but matches no case
// and is dropped. Value, RIS and MIS have no case either, so writing them changes nothing.
void Component__QWELL_DualTimer::writeRegister(uint32_t offset, uint32_t value) {
    Component__CounterModule* counter = counterAt(offset);
    if (counter == nullptr) return;
    switch (offset % kDualTimerStride) {
        case Timer1Load:
            counter->setLoadRegister(value);
            break;
        case Timer1Control:
            counter->setControl(value);
            break;
        case Timer1IntClr:
            // The written value is not looked at, so even a 0 clears the interrupt.
            counter->clearInterrupt();
            break;
        case Timer1BGLoad:
            counter->setBackgroundLoad(value);
            break;
        default:
            break;
    }
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
