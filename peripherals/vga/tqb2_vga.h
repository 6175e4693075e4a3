// The VGA interface between the main bus and the display model. The image
// window (`qfxbus`) keeps nothing: each device call of its bus slave leaves
// unchanged through `VGA_memory`. The register window (`leds`) answers on
// `leds1`:
//   0x004 LED register     "getValue" / "setValue" on `LEDS`
//   0x00C DIP switches     "getValue" on `DIP_switches`
//   0xFF8 0x03200708       0xFFC SCC_ID from the three SCC_ID parameters
// Every other offset reads 0. Reads of any width answer the addressed bytes
// of the word (0 beyond it); only a write at exactly 0x004 has an effect.
// A debugger's access does what the bus access does.
#pragma once

#include <cstdint>

#include "bus/protocol/bus_protocols.h"
#include "framework/composite/leaf_component.h"
#include "framework/protocol/signal_protocols.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__TQB2_VGA : public loom::LeafComponent {
public:
    static const loom::LeafDescription kLeaf;

    Component__TQB2_VGA(const char* qualifiedName, loom::SimulationEngine* engine,
                        const loom::Params& parameters);
    ~Component__TQB2_VGA() override;

    // The word that holds `offset` (relative to the register window), and a
    // write at exactly `offset`.
    uint32_t read_register(uint64_t offset);
    void write_register(uint64_t offset, uint32_t value);

    uint32_t scc_id() const;

private:
    qfx::Tx_Result read(qfx::ReadTransaction tx);
    qfx::Tx_Result write(qfx::WriteTransaction tx);

    QFXBus_45 qfxbus;
    QFXBus_45 leds;
    QFXDevice_45 leds1;
    QFXDevice_45 VGA_memory;
    ValueState_45 LEDS;
    ValueState_45 DIP_switches;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
