// The watchdog: a 32-bit down-counter in cycles of `clk_in` (the clock timer
// child counts; the count is what it has left). The first time-out raises
// the interrupt, a time-out that finds it still raised requests a reset, or,
// with `simhalt`, asks the simulation to stop instead. Writes are locked
// until the value of `unlock_key` is written to the lock register.
//   0x000 Load        0x004 Value (read only)     0x008 Control
//   0x00C IntClr      0x010 RawIntStatus          0x014 MaskedIntStatus
//   0xC00 Lock        0xF00 TestControl           0xF04 TestOutput
//   0xFD0..0xFFC      identification (part 0x824, revision 1)
// Reads of 1, 2 or 4 bytes aligned to their size; writes of 4 bytes at a
// multiple of 4; a debugger's access does what the bus access does.
#pragma once

#include <array>
#include <cstdint>

#include "bus/protocol/bus_protocols.h"
#include "framework/composite/leaf_component.h"
#include "framework/protocol/control_protocols.h"
#include "framework/protocol/signal_protocols.h"
#include "framework/protocol/timing_protocols.h"
#include "peripherals/timer/word_register_device.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__QWELL_Watchdog : public loom::LeafComponent {
public:
    static const loom::LeafDescription kLeaf;

    Component__QWELL_Watchdog(const char* qualifiedName, loom::SimulationEngine* engine,
                              const loom::Params& parameters);
    ~Component__QWELL_Watchdog() override;

    // The word that holds `offset`, and a write of the register at `offset`.
    uint32_t readRegister(uint32_t offset) override;
    void writeRegister(uint32_t offset, uint32_t value) override;

private:
    struct State {
        uint32_t load = 0xFFFFFFFF;
        bool rawInterrupt = false;
        bool interruptEnable = false;
        bool resetRequest = false;
        bool resetEnable = false;
        bool locked = false;
        bool testMode = false;
    };

    void reload();
    void update_interrupt();
    void update_reset();
    // Resets both children through their "$control", then reset_state.
    void component_reset(int level);
    // Every state to its reset value, the count restarted, the outputs
    // driven.
    void reset_state();
    unsigned int timeout();
    void resetInSetValue(loom::SignalState level);

    bool simhalt() const;
    uint32_t unlockKey() const;

    void initAfterChildren() override;
    void resetAfterChildren(int level) override;

    Signal_45 irq_out;
    Signal_45 reset_out;
    ClockSignal_45 clk_in;
    QFXBus_45 qfxbus_s;
    Signal_45 reset_in;
    loom::periph::WordRegisterDevice device{*this};
    TimerCallback_45 timer_callback;
    TimerControl_45 timer_control;
    // Reach the children's "$control" for the reset of `reset_in`.
    std::array<Builtin__ControlProtocol_45, 2> childControls_;

    State state_;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
