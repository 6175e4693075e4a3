// The 32-bit down-counter from which the timers are built. It does not
// tick: it hands the input cycles left until zero to its clock timer
// ("timer"), which calls back when they have run, and computes the current
// count only when asked. Its users hold it by this type and call its
// operations directly; each maps its own registers onto them.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/composite/leaf_component.h"
#include "framework/protocol/signal_protocols.h"
#include "framework/protocol/timing_protocols.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__CounterModule : public loom::LeafComponent {
public:
    static const loom::GeneratedTypeInfo kType;
    static const loom::GeneratedTypeRow kRow;
    static const loom::LeafDescription kLeaf;

    Component__CounterModule(const char* qualifiedName, loom::SimulationEngine* engine,
                             const loom::Params& parameters);
    ~Component__CounterModule() override;

    // Before the first reset these two are kept, in order, and replayed by
    // it; afterwards each restarts the count.
    void setEnabled(bool enabled);
    void setLoadRegister(uint32_t load);
    // The load value for the next reload or restart; the count goes on.
    void setBackgroundLoad(uint32_t load);
    // Takes the fields of the control word, then restarts the count.
    void setControl(uint32_t control);
    // 1 reloads from the load value, anything else runs free; restarts.
    void setPeriodic(uint8_t periodic);
    // Leaves the interrupt output as it is.
    void setInterruptEnable(uint8_t enable);

    bool getEnabled() const { return enabled; }
    bool getInterruptEnable() const { return interrupt_enabled; }
    uint32_t getLoad() const { return load; }
    uint32_t getBackgroundLoad() const { return load; }
    // The current count: the cycles still to run, in counts of the prescaler.
    // A disabled counter reads its own state only.
    uint32_t getValue();
    uint32_t getControl() const;
    bool getRawInterrupt() const { return interrupt_status; }
    bool getMaskedInterrupt() const { return interrupt_status && interrupt_enabled; }
    // Clears the status and releases the output whatever the enable says.
    void clearInterrupt();

    // Counts down from the load value again when enabled; stops the clock
    // timer otherwise.
    void restart();

private:
    enum class DeferredCall : uint8_t { SetEnabled, SetLoadRegister };
    struct Deferred {
        DeferredCall call;
        uint32_t value;
    };

    void initOwnPart() override;
    void resetOwnState(int level) override;

    // The clock timer's expiry: the cycles until the next one, 0 to stop.
    unsigned int expired();
    // The next setting of the clock timer, taken off `pending_cycles`.
    uint32_t nextChunk();
    // The counts after a zero: the load value, else the wrap value.
    void reloadCount();
    void driveInterrupt(loom::SignalState state);

    uint32_t load = 0;
    uint32_t periodic = 0;
    bool enabled = false;
    bool interrupt_enabled = false;
    uint32_t prescale = 0;
    uint32_t size_32 = 0;
    bool one_shot = false;
    bool interrupt_status = false;
    uint32_t prescale_shift = 0;
    uint64_t pending_cycles = 0;
    bool live = false;
    std::vector<Deferred> deferred_calls;

    Signal_45 intr_out;
    ClockSignal_45 clk_in;
    TimerControl_45 timer_control;
    TimerCallback_45 timer_callback_handler;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
