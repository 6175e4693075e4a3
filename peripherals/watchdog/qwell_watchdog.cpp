/*
 * Models a two-stage watchdog whose counting is done by a clock timer child, while the flags,
 * enables and lock live in `state_`. Bus accesses pass through the bus slave child to `device`,
 * which is built on this component and its `readRegister` and `writeRegister`. The timer reports
 * each expiry to `timeout`, which sets the interrupt flag first and the reset request the next
 * time. Outputs are not derived automatically: code that changes a flag or an enable has to call
 * `update_interrupt` or `update_reset` for the lines to follow.
 */
#include "peripherals/watchdog/qwell_watchdog.h"

#include "debug/adapter/generated_adapter.h"
#include "framework/connect/behaviour_binding.h"
#include "peripherals/catalog/catalog_constructors.h"
#include "peripherals/catalog/catalog_rows.h"
#include "peripherals/common/identification.h"
#include "peripherals/watchdog/watchdog_port_only.h"
#include "peripherals/watchdog/watchdog_registers.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace {

// Indexes both the catalog row's children and `childControls_`, so a further child also needs a
// larger array.
enum WatchdogChild : size_t { WDOG_BUS_SLAVE, WDOG_CLOCK_TIMER };
// Rows of the own parameter table.
enum WatchdogParameter : size_t { WDOG_SIMHALT, WDOG_UNLOCK_KEY };

// This bit and the next have the same position in CONTROL and in TEST_OUTPUT, and both write cases
// use them.
constexpr uint32_t kWatchdogInterruptEnable = 1u << 0;
constexpr uint32_t kResetBit = 1u << 1;

constexpr auto kWatchdogView =
    loom::debugViewOf<loom::debugViewCount(kWatchdogRegisterRows)>(kWatchdogRegisterRows);

loom::SignalState levelOf(bool asserted) {
    return asserted ? loom::SignalState::Asserted : loom::SignalState::Released;
}

}  // namespace

const loom::LeafDescription Component__QWELL_Watchdog::kLeaf = {
    &catalog::kQWELL_Watchdog, {}, nullptr, 0, kWatchdogView.data(), kWatchdogView.size(),
    &kQwellWatchdogPorts};

loom::ComponentBase* catalog::construct_QWELL_Watchdog(const char* name, loom::SimulationEngine* engine,
                                                       const loom::Params& params) {
    return loom::constructGenerated<Component__QWELL_Watchdog>(name, engine, params);
}

Component__QWELL_Watchdog::Component__QWELL_Watchdog(const char* qualifiedName,
                                                     loom::SimulationEngine* engine,
                                                     const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf) {
    loom::ComponentBase* busSlave = createChild(catalog::kQWELL_Watchdog.children[WDOG_BUS_SLAVE]);
    loom::ComponentBase* clockTimer = createChild(catalog::kQWELL_Watchdog.children[WDOG_CLOCK_TIMER]);
    // Kept so that `component_reset` can reset the children when `reset_in` is asserted.
    childControls_[WDOG_BUS_SLAVE].connectTo(busSlave->findPort("$control"));
    childControls_[WDOG_CLOCK_TIMER].connectTo(clockTimer->findPort("$control"));

    loom::bindBehaviour<&Component__QWELL_Watchdog::resetInSetValue>(reset_in.connector.setValue, this);
    loom::bindBehaviour<&Component__QWELL_Watchdog::timeout>(timer_callback.connector.signal, this);

    publishMasterPort("irq_out", &irq_out);
    publishMasterPort("reset_out", &reset_out);
    publishSlavePort("clk_in", &clk_in);
    publishSlavePort("qfxbus_s", &qfxbus_s);
    publishSlavePort("reset_in", &reset_in);

    qfxbus_s.connectTo(busSlave->findPort("qfxbus_s"));
    // The bus slave calls into `device`, so register accesses end in this object.
    busSlave->findPort("device")->connectTo(&device.port);
    clk_in.connectTo(clockTimer->findPort("clk_in"));
    clockTimer->findPort("timer_callback")->connectTo(&timer_callback);
    timer_control.connectTo(clockTimer->findPort("timer_control"));

    applyOwnParameters();
}

Component__QWELL_Watchdog::~Component__QWELL_Watchdog() = default;

bool Component__QWELL_Watchdog::simhalt() const {
    return integerParameter(WDOG_SIMHALT) != 0;
}

uint32_t Component__QWELL_Watchdog::unlockKey() const {
    // Keeps the low 32 bits, the width of the word that the lock write is compared with.
    return static_cast<uint32_t>(integerParameter(WDOG_UNLOCK_KEY));
}

// Rounds down to the word, so 0x009 reads CONTROL. Reading changes no state and is not affected by
// the lock; the write-only registers fall through to the default and read 0.
uint32_t Component__QWELL_Watchdog::readRegister(uint32_t offset) {
    const uint32_t word = offset & ~uint32_t{3};
    switch (word) {
        case WDOG_LOAD:
            return state_.load;
        case WDOG_VALUE:
            // Asked from the timer on each read, because `state_` holds only the start value and
            // not the running count.
            return timer_control.connector.remaining();
        case WDOG_CONTROL:
            return (state_.interruptEnable ? kWatchdogInterruptEnable : 0) |
                   (state_.resetEnable ? kResetBit : 0);
        case WDOG_RAW_INT_STATUS:
            return state_.rawInterrupt ? 1 : 0;
        case WDOG_MASKED_INT_STATUS:
            return state_.rawInterrupt && state_.interruptEnable ? 1 : 0;
        case WDOG_LOCK:
            return state_.locked ? 1 : 0;
        case WDOG_TEST_CONTROL:
            return state_.testMode ? 1 : 0;
        default:
            return loom::periph::isIdentificationOffset(word)
                       ? loom::periph::identificationRegister(kWatchdogIdentity, word)
                       : 0;
    }
}

void Component__QWELL_Watchdog::writeRegister(uint32_t offset, uint32_t value) {
    // The lock register must stay writable, or a locked watchdog could not be opened again.
    if (state_.locked && offset != WDOG_LOCK) return;
    switch (offset) {
        case WDOG_LOAD:
            state_.load = value;
            // Every write restarts the count, even one that repeats the current value.
            reload();
            break;
        case WDOG_CONTROL:
            // Enabling the interrupt restarts the count; rewriting the enable
            // does not.
            if ((value & kWatchdogInterruptEnable) == 0)
                timer_control.connector.cancel();
            else if (!state_.interruptEnable)
                reload();
            // Stored only after the test above, which needs the old enable to recognise the change
            // from 0 to 1. If that `reload` ran with a load of 0, it set the flag while the enable
            // was still off, and the update below then raises the line.
            state_.interruptEnable = (value & kWatchdogInterruptEnable) != 0;
            state_.resetEnable = (value & kResetBit) != 0;
            update_interrupt();
            update_reset();
            break;
        case WDOG_INT_CLR:
            // Cleared before the reload, because a reload with a load of 0 sets the interrupt flag
            // again.
            state_.rawInterrupt = state_.resetRequest = false;
            if (state_.interruptEnable) reload();
            update_interrupt();
            update_reset();
            break;
        case WDOG_LOCK:
            // Any value other than the key locks, also when the registers were open before.
            state_.locked = value != unlockKey();
            break;
        case WDOG_TEST_CONTROL:
            // The outputs follow at the next update.
            state_.testMode = (value & 1) != 0;
            // Leaving test mode does not undo this: both flags stay set until INT_CLR or a reset.
            if (state_.testMode) state_.rawInterrupt = state_.resetRequest = true;
            break;
        case WDOG_TEST_OUTPUT:
            if (state_.testMode) {
                // Bits can only be switched on here; a 0 leaves the enable as it is. Setting the
                // enable this way does not restart the count, unlike a CONTROL write.
                if (value & kWatchdogInterruptEnable) state_.interruptEnable = true;
                if (value & kResetBit) state_.resetEnable = true;
            }
            update_interrupt();
            update_reset();
            break;
        default:
            break;
    }
}

// Starts the count from `load`. A load of 0 has nothing to count, so the timer is stopped and the
// interrupt flag set at once, as if the time had run out.
void Component__QWELL_Watchdog::reload() {
    if (state_.load != 0) {
        timer_control.connector.set(state_.load);
        return;
    }
    timer_control.connector.cancel();
    state_.rawInterrupt = true;
    update_interrupt();
}

void Component__QWELL_Watchdog::update_interrupt() {
    // The line may be left unconnected, and an unbound behaviour must not be called. The flag
    // stays in `state_` and can still be read.
    if (irq_out.connector.setValue.isUnbound()) return;
    irq_out.connector.setValue(levelOf(state_.rawInterrupt && state_.interruptEnable));
}

// Drives `reset_out` from the request and its enable, or under `simhalt` asks for a stop. The stop
// is asked for on every call that finds the request standing and enabled, not just on the first.
void Component__QWELL_Watchdog::update_reset() {
    const bool requested = state_.resetRequest && state_.resetEnable;
    if (simhalt()) {
        // The stop goes through the debug adapter; reset_out stays as it is.
        auto* adapter = dynamic_cast<loom::GeneratedAdapter*>(debugInterface());
        if (requested && adapter) adapter->requestStop();
        return;
    }
    if (!reset_out.connector.setValue.isUnbound()) reset_out.connector.setValue(levelOf(requested));
}

// Called by the timer at expiry. With a load of 100 and no clearing write, the flag is set after
// 100 cycles and the reset requested after 200; an INT_CLR in between makes the next expiry a
// first one again. The interrupt enable plays no part in the choice.
unsigned int Component__QWELL_Watchdog::timeout() {
    if (!state_.rawInterrupt) {
        state_.rawInterrupt = true;
        update_interrupt();
    } else {
        state_.resetRequest = true;
        update_reset();
    }
    // The count for the next period.
    return state_.load;
}

// The children go first, since `reset_state` then programs the timer and a timer reset after that
// would act on the fresh count.
void Component__QWELL_Watchdog::component_reset(int level) {
    for (auto& control : childControls_)
        if (!control.connector.reset.isUnbound()) control.connector.reset(level);
    reset_state();
}

void Component__QWELL_Watchdog::reset_state() {
    // Load returns to 0xFFFFFFFF and the lock opens, so `reload` starts a full-length count with
    // both enables off.
    state_ = State{};
    reload();
    update_interrupt();
    update_reset();
}

void Component__QWELL_Watchdog::resetInSetValue(loom::SignalState level) {
    // Only assertion acts; releasing the line does nothing.
    if (level == loom::SignalState::Asserted) component_reset(1);
}

// The clock timer is not started and no output is driven.
void Component__QWELL_Watchdog::initAfterChildren() {
    state_ = State{};
}

// The children have had their reset from the fan-out.
void Component__QWELL_Watchdog::resetAfterChildren(int) {
    reset_state();
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
