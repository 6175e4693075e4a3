// The peripheral kit's system control block: five registers in a 4 KiB
// window. The first three drive `remap_out`, `pmue_out` and
// `lockupreset_out` at every write (asserted for any non-zero value); the
// reset inputs set bits of RESET, which software clears by writing ones.
// Neither init nor reset drives an output.
//   0x000 MEM_CTRL   0x004 PMU_CTRL   0x008 SYS_CTRL   0x00C EMICTRL
//   0x010 RESET      bit 0 sysreset, bit 1 wdogreset, bit 2 lockup
//   0xFD0..0xFFC     identification (part 0x826, revision 1)
// Reads of 1, 2 or 4 bytes aligned to their size; writes of 1, 2 or 4 bytes
// at a multiple of 4, the written bytes zero-extended to the word.
#pragma once

#include <cstdint>

#include "bus/protocol/bus_protocols.h"
#include "framework/composite/leaf_component.h"
#include "framework/protocol/signal_protocols.h"
#include "framework/protocol/timing_protocols.h"
#include "peripherals/sysctrl/sysctrl_registers.h"
#include "peripherals/timer/word_register_device.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__QWELL_SysCtrl : public loom::LeafComponent {
public:
    static const loom::LeafDescription kLeaf;

    Component__QWELL_SysCtrl(const char* qualifiedName, loom::SimulationEngine* engine,
                             const loom::Params& parameters);
    ~Component__QWELL_SysCtrl() override;

    // The word that holds `offset`, and a write of the register at `offset`.
    uint32_t read_register(uint32_t offset);
    void write_register(uint32_t offset, uint32_t value);

    uint32_t readRegister(uint32_t number) override { return read_register(number); }
    void writeRegister(uint32_t number, uint32_t value) override { write_register(number, value); }

private:
    void drive_remap() { drive(remap_out, memCtrl_); }
    void drive_pmu_enable() { drive(pmue_out, pmuCtrl_); }
    void drive_lockup_reset() { drive(lockupreset_out, sysCtrl_); }
    static void drive(Signal_45& output, uint32_t value);
    // Records a request on the input that the RESET bit `bit` stands for.
    void note_reset_request(const loom::RegisterField& bit, loom::SignalState level);
    void sysresetSetValue(loom::SignalState level) {
        note_reset_request(loom::periph::sysctrl_fields::kResetSysreset, level);
    }
    void wdogresetSetValue(loom::SignalState level) {
        note_reset_request(loom::periph::sysctrl_fields::kResetWatchdog, level);
    }
    void lockupSetValue(loom::SignalState level) {
        note_reset_request(loom::periph::sysctrl_fields::kResetLockup, level);
    }

    void initAfterChildren() override;
    void resetOwnState(int level) override;

    Signal_45 remap_out;
    Signal_45 pmue_out;
    Signal_45 lockupreset_out;
    ClockSignal_45 clk_in;
    QFXBus_45 qfxbus;
    Signal_45 sysreset;
    Signal_45 wdogreset;
    Signal_45 lockup;
    loom::periph::WordRegisterDevice device{*this, loom::periph::AccessRule::WordLanes};

    uint32_t memCtrl_ = 0;
    uint32_t pmuCtrl_ = 0;
    uint32_t sysCtrl_ = 0;
    uint32_t emiCtrl_ = 0;
    uint32_t resetInfo_ = 0;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
