/*
 * Implements a down-counter that computes its value on demand instead of ticking. The count still
 * to run is split in two: cycles already handed to the clock timer, and the rest in
 * pending_cycles. restart fills pending_cycles from the load value, nextChunk moves a part of it
 * to the clock timer, and expired either hands over the next part or, with nothing left, records
 * the interrupt and reloads. Register-style setters change the state and mostly end in restart.
 * Until the first reset, enable and load calls are queued as well, since that reset wipes the
 * state they set.
 */
#include "peripherals/timer/counter_module.h"

#include <algorithm>
#include <iterator>

#include "framework/clock/clock_factories.h"
#include "framework/connect/behaviour_binding.h"
#include "peripherals/timer/counter_control_word.h"
#include "peripherals/timer/timer_port_only.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace {

// A clock timer setting is 32 bits wide, but a count can need 40: load 0xFFFFFFFF with a prescale
// shift of 8. Longer counts therefore run in several chunks.
constexpr uint64_t kChunkLimit = 0xFFFFFFFFu;
constexpr uint64_t kWrap32 = 0xFFFFFFFFu;
constexpr uint64_t kWrap16 = 0xFFFFu;

const loom::GeneratedChildRow kCounterChildren[] = {
    {"timer", &loom::createClockTimerFactory, nullptr, nullptr, 0},
};

}  // namespace

const loom::GeneratedTypeInfo Component__CounterModule::kType = {
    "CounterModule", "Other", "Internal component used by BT841 Timer module"};

const loom::GeneratedTypeRow Component__CounterModule::kRow = {
    &kType,
    nullptr,
    0,
    kCounterChildren,
    std::size(kCounterChildren),
    &loom::constructGenerated<Component__CounterModule>};

const loom::LeafDescription Component__CounterModule::kLeaf = {
    &kRow, {nullptr, nullptr, nullptr, nullptr, "1"}, nullptr, 0, nullptr, 0, &kCounterModulePorts};

Component__CounterModule::Component__CounterModule(const char* qualifiedName, loom::SimulationEngine* engine,
                                                   const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf) {
    loom::ComponentBase* timer = createChild(kRow.children[0]);

    loom::bindBehaviour<&Component__CounterModule::expired>(timer_callback_handler.connector.signal, this);

    publishMasterPort("intr_out", &intr_out);
    publishSlavePort("clk_in", &clk_in);
    publishMasterPort("timer_control", &timer_control);
    publishSlavePort("timer_callback_handler", &timer_callback_handler);

    clk_in.connectTo(timer->findPort("clk_in"));
    timer_control.connectTo(timer->findPort("timer_control"));
    timer->findPort("timer_callback")->connectTo(&timer_callback_handler);
    applyOwnParameters();
}

Component__CounterModule::~Component__CounterModule() = default;

void Component__CounterModule::initOwnPart() {
    pending_cycles = kWrap32;
    interrupt_enabled = true;
}

void Component__CounterModule::resetOwnState(int) {
    periodic = 0;
    load = 0;
    enabled = false;
    interrupt_enabled = true;
    prescale = 0;
    size_32 = 0;
    one_shot = false;
    interrupt_status = false;
    prescale_shift = 0;
    // With the shift at 0 and the counter disabled, getValue returns exactly this 0xFFFFFFFF until
    // something restarts the count.
    pending_cycles = kWrap32;
    // The clock timer keeps a count still running: its owner may have armed
    // it on purpose (the FPGA's tick); a disabled counter ignores it.
    driveInterrupt(loom::SignalState::Released);
    // Only the first reset replays queued calls; later ones stop here with the counter disabled
    // and its load at 0.
    if (live) return;
    // Set before the replay, so that the replayed calls restart the count instead of queueing
    // themselves again.
    live = true;
    const std::vector<Deferred> calls = std::move(deferred_calls);
    deferred_calls.clear();
    for (const Deferred& deferred : calls) {
        if (deferred.call == DeferredCall::SetEnabled)
            setEnabled(deferred.value != 0);
        else
            setLoadRegister(deferred.value);
    }
}

void Component__CounterModule::setEnabled(bool enable) {
    enabled = enable;
    if (live)
        restart();
    else
        deferred_calls.push_back({DeferredCall::SetEnabled, enable ? 1u : 0u});
}

void Component__CounterModule::setLoadRegister(uint32_t value) {
    load = value;
    if (live)
        restart();
    else
        deferred_calls.push_back({DeferredCall::SetLoadRegister, value});
}

void Component__CounterModule::setBackgroundLoad(uint32_t value) {
    load = value;
}

void Component__CounterModule::setControl(uint32_t control) {
    const loom::periph::CounterControlWord word(control);
    one_shot = word.oneShot();
    size_32 = word.size32() ? 1 : 0;
    prescale = word.prescale();
    interrupt_enabled = word.interruptEnable();
    periodic = word.periodic() ? 1 : 0;
    enabled = word.enable();
    // Must precede restart, which scales the load by it. Control 0xE6 has prescale code 1, so the
    // shift is 4 and a load of 100 runs for 1600 cycles.
    prescale_shift = loom::periph::prescaleShift(prescale);
    restart();
}

void Component__CounterModule::setPeriodic(uint8_t value) {
    periodic = value;
    restart();
}

void Component__CounterModule::setInterruptEnable(uint8_t enable) {
    interrupt_enabled = enable != 0;
}

uint32_t Component__CounterModule::getValue() {
    // Disabled, the clock timer is stopped or runs a count from before a
    // reset, which is not the counter's.
    const uint64_t running = enabled ? timer_control.connector.remaining() : 0;
    // The sum covers chunks not yet handed over as well as the running one. The shift rounds down:
    // load 3 with shift 4 is 48 cycles, and after 10 of them 38 >> 4 gives 2.
    const uint64_t cycles = pending_cycles + running;
    return static_cast<uint32_t>(cycles >> prescale_shift);
}

uint32_t Component__CounterModule::getControl() const {
    loom::periph::CounterControlWord word;
    word.setOneShot(one_shot);
    word.setSize32(size_32 != 0);
    // The code is stored as written rather than derived from the shift, because codes 2 and 3
    // share shift 8 and could not be told apart.
    word.setPrescale(prescale);
    word.setInterruptEnable(interrupt_enabled);
    word.setPeriodic(periodic == 1);
    word.setEnable(enabled);
    return word.value;
}

void Component__CounterModule::clearInterrupt() {
    interrupt_status = false;
    driveInterrupt(loom::SignalState::Released);
}

void Component__CounterModule::restart() {
    // Widened to 64 bits before the shift, or the top bits of a large load would be lost. If the
    // counter is disabled the whole amount stays here, so getValue returns the load value.
    pending_cycles = uint64_t{load} << prescale_shift;
    if (enabled)
        timer_control.connector.set(nextChunk());
    else
        timer_control.connector.cancel();
}

unsigned int Component__CounterModule::expired() {
    // Only a count from before a reset ends while the counter is disabled:
    // it neither interrupts nor goes on.
    if (!enabled) return 0;
    // Zero here means the whole count has run; otherwise just one chunk ended. Load 0x02000000
    // with shift 8 is 0x200000000 cycles, run as 0xFFFFFFFF, 0xFFFFFFFF and 2, with an interrupt
    // after the third only.
    if (pending_cycles == 0) {
        interrupt_status = true;
        if (interrupt_enabled) driveInterrupt(loom::SignalState::Asserted);
        // Returning 0 stops the clock timer, but enabled stays true, so getControl still shows the
        // enable bit after a one-shot count has ended.
        if (one_shot) return 0;
        reloadCount();
    }
    return nextChunk();
}

uint32_t Component__CounterModule::nextChunk() {
    const uint64_t chunk = std::min(pending_cycles, kChunkLimit);
    pending_cycles -= chunk;
    return static_cast<uint32_t>(chunk);
}

void Component__CounterModule::reloadCount() {
    // A periodic reload uses the load value of this moment, which is how setBackgroundLoad takes
    // effect without a restart. With a load of 0 the next chunk is 0 and the clock timer stops.
    const uint64_t counts = periodic == 1 ? load : (size_32 ? kWrap32 : kWrap16);
    pending_cycles = counts << prescale_shift;
}

void Component__CounterModule::driveInterrupt(loom::SignalState state) {
    // The output may have nothing connected to it, and calling an unbound connector is avoided
    // here.
    if (!intr_out.connector.setValue.isUnbound()) intr_out.connector.setValue(state);
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
