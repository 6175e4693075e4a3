#include "peripherals/timer/qwell_dual_timer.h"

#include <iterator>

#include "framework/clock/clock_factories.h"
#include "peripherals/common/identification.h"
#include "peripherals/timer/counter_module.h"
#include "peripherals/timer/timer_factories.h"
#include "peripherals/timer/timer_filters.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace {

// Offsets within one timer's registers; timer 2's lie 0x20 above timer 1's.
enum TimerRegister : uint64_t {
    Load = 0x00,
    Value = 0x04,
    Control = 0x08,
    IntClr = 0x0C,
    RIS = 0x10,
    MIS = 0x14,
    BGLoad = 0x18,
};

constexpr uint64_t kTimer1First = 0x00;
constexpr uint64_t kTimer2First = 0x20;
constexpr uint64_t kTimerLast = BGLoad;
constexpr uint32_t kIntClrReadValue = 0xFF;

constexpr loom::periph::IdentificationValues kDualTimerIdentity{0x823, 1, 0x00, 0,
                                                                loom::periph::DesignerLayout::Jep106};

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

Component__QWELL_DualTimer::Component__QWELL_DualTimer(const char* qualifiedName,
                                                       loom::SimulationEngine* engine,
                                                       const loom::Params& parameters)
    : GeneratedComponent(qualifiedName, engine, parameters, kRow) {
    loom::ComponentBase* clkDiv1 = createChild(kRow.children[0]);
    loom::ComponentBase* clkDiv0 = createChild(kRow.children[1]);
    loom::ComponentBase* busslave = createChild(kRow.children[2]);
    counter0 = static_cast<Component__CounterModule*>(createChild(kRow.children[3]));
    counter1 = static_cast<Component__CounterModule*>(createChild(kRow.children[4]));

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
    clkDiv0->findPort("clk_out")->connectTo(counter0->findPort("clk_in"));
    clkDiv1->findPort("clk_out")->connectTo(counter1->findPort("clk_in"));
    timer_en[0].connectTo(clkDiv0->findPort("rate"));
    timer_en[1].connectTo(clkDiv1->findPort("rate"));
}

Component__QWELL_DualTimer::~Component__QWELL_DualTimer() = default;

Component__CounterModule* Component__QWELL_DualTimer::counterAt(uint64_t word) const {
    if (word >= kTimer1First && word <= kTimer1First + kTimerLast) return counter0;
    if (word >= kTimer2First && word <= kTimer2First + kTimerLast) return counter1;
    return nullptr;
}

uint32_t Component__QWELL_DualTimer::readRegister(uint64_t offset) {
    const uint64_t word = offset & ~uint64_t{3};
    if (loom::periph::isIdentificationOffset(word))
        return loom::periph::identificationRegister(kDualTimerIdentity, word);
    Component__CounterModule* counter = counterAt(word);
    if (counter == nullptr) return 0;
    switch (word % kTimer2First) {
        case Load:
            return counter->getLoad();
        case Value:
            return counter->getValue();
        case Control:
            return counter->getControl();
        case IntClr:
            return kIntClrReadValue;
        case RIS:
            return counter->getRawInterrupt() ? 1 : 0;
        case MIS:
            return counter->getMaskedInterrupt() ? 1 : 0;
        case BGLoad:
            return counter->getBackgroundLoad();
        default:
            return 0;
    }
}

void Component__QWELL_DualTimer::writeRegister(uint64_t offset, uint32_t value) {
    Component__CounterModule* counter = counterAt(offset);
    if (counter == nullptr) return;
    switch (offset % kTimer2First) {
        case Load:
            counter->setLoadRegister(value);
            break;
        case Control:
            counter->setControl(value);
            break;
        case IntClr:
            counter->clearInterrupt();
            break;
        case BGLoad:
            counter->setBackgroundLoad(value);
            break;
        default:
            break;
    }
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
