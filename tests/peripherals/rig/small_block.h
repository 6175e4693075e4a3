// A small register block to prove the rig on, built as a generated leaf on
// the shell: type "SmallBlock", its 4 KiB window behind the child bus slave
// `busslave` (size fixed at 4096), answering through the register-block
// helpers with the word-register rule.
//   0x00 CTRL   bit 0 raises irq_out while set
//   0x04 ADDR   address the master port reads from on a write of GO
//   0x08 GO     write-only: reads one word at ADDR into DATA
//   0x0C DATA   read-only; the master's result code on failure
//   0x10 LEVEL  every write is driven on level_out
//   0x14 BUTTON read-only: what "getValue" of button answers
//   0x18 STATUS read-only: bit 0 while enable_in is asserted
//   0xFD0..0xFFC identification (part 0x8AB, revision 2)
// Ports, published in this order: qfxbus (slave), irq_out, master,
// level_out, button (masters), enable_in (slave). One own parameter,
// `diagnostics` (0 to 4). Its debug view shows the seven registers. Each
// register write emits a "REG_WRITE" trace event (OFFSET, VALUE).
#pragma once

#include <cstdint>

#include "bus/master/qfxbusmaster.h"
#include "bus/protocol/bus_ports.h"
#include "debug/core/component_factory.h"
#include "framework/composite/leaf_component.h"
#include "framework/protocol/signal_port.h"
#include "framework/protocol/signal_protocols.h"
#include "framework/trace/component_trace.h"
#include "framework/trace/event_source.h"

namespace periph_rig {

class SmallBlock : public loom::LeafComponent {
public:
    static const loom::GeneratedTypeInfo kType;
    static const loom::GeneratedTypeRow kRow;
    static const loom::LeafDescription kLeaf;

    SmallBlock(const char* name, loom::SimulationEngine* engine, const loom::Params& params);

    uint32_t readRegister(uint32_t offset) override;
    void writeRegister(uint32_t offset, uint32_t value) override;

    loom::ComponentTrace traces;

private:
    qfx::Tx_Result read(qfx::ReadTransaction tx);
    qfx::Tx_Result write(qfx::WriteTransaction tx);
    void fetch();
    void setEnable(loom::SignalState state);

    qfx::Bus qfxbus_;
    qfx::Device device_;
    loom::Signal irqOut_;
    qfx::qfxbusmaster_t master_;
    ZRK_TQB2_Tessel_Z44_UVO_NMS::Value_45 levelOut_;
    ZRK_TQB2_Tessel_Z44_UVO_NMS::ValueState_45 button_;
    loom::Signal enableIn_;
    loom::EventSource<uint32_t, uint32_t> writeTrace_{"REG_WRITE", "a register write"};
    uint32_t ctrl_ = 0;
    uint32_t addr_ = 0;
    uint32_t data_ = 0;
    uint32_t level_ = 0;
    bool enabled_ = false;
};

loom::ComponentFactory* create_SmallBlock_factory();

}  // namespace periph_rig
