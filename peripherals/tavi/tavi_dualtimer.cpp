/*
 * Builds the four-timer block from nine children, a bus slave, four dual timers and four bus
 * masters, and wires them together in the constructor. An access arrives at qfxbus, passes through
 * the bus slave to the device port and calls read or write of this class. The forwarder then picks
 * dual timer k and sends the access through control[k] to bus master k, which reaches the timer
 * over timer[k]. Clock and interrupt lines bypass that path and connect directly. The forwarder
 * gets its generators in initAfterChildren, so the constructor must have connected control first.
 */
#include "peripherals/tavi/tavi_dualtimer.h"

#include <iterator>
#include <memory>
#include <string>

#include "bus/master/bus_master_factory.h"
#include "framework/composite/leaf_factory.h"
#include "framework/connect/behaviour_binding.h"
#include "peripherals/tavi/tavi_dualtimer_port_only.h"
#include "peripherals/timer/timer_factories.h"
#include "peripherals/timer/timer_filters.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

ZRK_PARAMETER_FILTER(ParameterFilter_busslave_of_QFXBusSlave_to_TAVI_DualTimer, kBusSlaveSizeSetByParent)

namespace {

using loom::periph::FOUR_TIMER_COUNT;

// busslave, then the four dual timers, then the four bus masters.
constexpr uint32_t BUS_SLAVE = 0;
constexpr uint32_t FIRST_DUAL_TIMER = 1;
// 1 + 4 = 5, so kChildren[5] is busmaster0 and kChildren[8] is busmaster3.
constexpr uint32_t FIRST_BUS_MASTER = FIRST_DUAL_TIMER + FOUR_TIMER_COUNT;

// The constructor picks these rows by position, not by name, so their order must agree with the
// three index constants above.
const loom::GeneratedChildRow kChildren[] = {
    {"busslave", &createTimerBusSlaveFactory,
     &loom::makeParameterFilter<ParameterFilter_busslave_of_QFXBusSlave_to_TAVI_DualTimer>,
     kTimerBusSlaveValues, std::size(kTimerBusSlaveValues)},
    {"tavi_dualtimer0", &create_QWELL_DualTimer_factory, nullptr, nullptr, 0},
    {"tavi_dualtimer1", &create_QWELL_DualTimer_factory, nullptr, nullptr, 0},
    {"tavi_dualtimer2", &create_QWELL_DualTimer_factory, nullptr, nullptr, 0},
    {"tavi_dualtimer3", &create_QWELL_DualTimer_factory, nullptr, nullptr, 0},
    {"busmaster0", &qfx::createBusMasterFactory, nullptr, nullptr, 0},
    {"busmaster1", &qfx::createBusMasterFactory, nullptr, nullptr, 0},
    {"busmaster2", &qfx::createBusMasterFactory, nullptr, nullptr, 0},
    {"busmaster3", &qfx::createBusMasterFactory, nullptr, nullptr, 0},
};

}  // namespace

const loom::GeneratedTypeInfo Component__TAVI_DualTimer::kType = {"TAVI_DualTimer", "", "", "1.0"};

const loom::GeneratedTypeRow Component__TAVI_DualTimer::kRow = {
    &kType,
    nullptr,
    0,
    kChildren,
    std::size(kChildren),
    &loom::constructGenerated<Component__TAVI_DualTimer>};

const loom::LeafDescription Component__TAVI_DualTimer::kLeaf = {
    &kRow, {}, nullptr, 0, nullptr, 0, &kTaviDualTimerPorts};

ZRK_DEFINE_LEAF_FACTORY(TAVI_DualTimer, Component__TAVI_DualTimer::kRow)

Component__TAVI_DualTimer::Component__TAVI_DualTimer(const char* qualifiedName,
                                                     loom::SimulationEngine* engine,
                                                     const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf) {
    loom::ComponentBase* busSlave = createChild(kChildren[BUS_SLAVE]);
    loom::ComponentBase* dualTimers[FOUR_TIMER_COUNT];
    for (uint32_t k = 0; k < FOUR_TIMER_COUNT; ++k)
        dualTimers[k] = createChild(kChildren[FIRST_DUAL_TIMER + k]);
    loom::ComponentBase* busMasters[FOUR_TIMER_COUNT];
    for (uint32_t k = 0; k < FOUR_TIMER_COUNT; ++k)
        busMasters[k] = createChild(kChildren[FIRST_BUS_MASTER + k]);

    loom::bindBehaviour<&Component__TAVI_DualTimer::read>(device.connector.read, this);
    loom::bindBehaviour<&Component__TAVI_DualTimer::write>(device.connector.write, this);
    // Debug accesses share the handlers of normal ones, so a debug write changes a timer just as a
    // bus write does.
    loom::bindBehaviour<&Component__TAVI_DualTimer::read>(device.connector.debugRead, this);
    loom::bindBehaviour<&Component__TAVI_DualTimer::write>(device.connector.debugWrite, this);

    // The published names must match the rows in tavi_dualtimer_port_only.cpp, which spell out
    // irq_out0 to irq_out7 one by one.
    for (uint32_t n = 0; n < kInterruptCount; ++n)
        publishMasterPort("irq_out" + std::to_string(n), &irq_out[n]);
    publishSlavePort("clock", &clock);
    publishSlavePort("qfxbus", &qfxbus);
    for (uint32_t k = 0; k < FOUR_TIMER_COUNT; ++k) publishMasterPort("timer" + std::to_string(k), &timer[k]);

    for (loom::ComponentBase* dualTimer : dualTimers) clock.connectTo(dualTimer->findPort("clock"));
    for (uint32_t k = 0; k < FOUR_TIMER_COUNT; ++k) timer[k].connectTo(dualTimers[k]->findPort("qfxbus"));
    // Dual timer k's first and second timer drive outputs 2k and 2k + 1.
    for (uint32_t k = 0; k < FOUR_TIMER_COUNT; ++k) {
        // For k = 3 these are irq_out[6] and irq_out[7], the last two of the eight.
        dualTimers[k]->findPort("irq_out0")->connectTo(&irq_out[2 * k]);
        dualTimers[k]->findPort("irq_out1")->connectTo(&irq_out[2 * k + 1]);
    }
    qfxbus.connectTo(busSlave->findPort("qfxbus_s"));
    busSlave->findPort("device")->connectTo(&device);
    // timer[k] is the joint between the two sides: it already leads to dual timer k, and here bus
    // master k becomes its driver. Both loops must use the same k, or the forwarder's route would
    // end at another timer.
    for (uint32_t k = 0; k < FOUR_TIMER_COUNT; ++k) busMasters[k]->findPort("qfxbus_m")->connectTo(&timer[k]);
    for (uint32_t k = 0; k < FOUR_TIMER_COUNT; ++k) control[k].connectTo(busMasters[k]->findPort("control"));

    applyOwnParameters();
}

Component__TAVI_DualTimer::~Component__TAVI_DualTimer() = default;

// Each raw pointer from createTransactionGenerator goes straight into a unique_ptr, and the
// forwarder owns it from then on. Running this again replaces the earlier generators, because
// attach releases the one it held for that timer.
void Component__TAVI_DualTimer::initAfterChildren() {
    for (uint32_t k = 0; k < FOUR_TIMER_COUNT; ++k)
        forwarder_.attach(
            k, std::unique_ptr<qfx::TransactionGenerator>(control[k].connector.createTransactionGenerator()));
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
