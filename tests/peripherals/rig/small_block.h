// A small register block to prove the rig on: a 4 KiB window behind a bus
// slave answering through the register-block helpers, an interrupt output
// and one master port.
//   0x00 CTRL   bit 0 raises irq_out while set
//   0x04 ADDR   address the master port reads from on a write of GO
//   0x08 GO     write-only: reads one word at ADDR into DATA
//   0x0C DATA   read-only; the master's result code on failure
//   0xFD0..0xFFC identification (part 0x8AB, revision 2)
// Each register write emits a "REG_WRITE" trace event (OFFSET, VALUE).
#pragma once

#include <cstdint>
#include <string>

#include "bus/master/qfxbusmaster.h"
#include "bus/slave/bus_slave.h"
#include "framework/component/component.h"
#include "framework/protocol/signal_port.h"
#include "framework/trace/component_trace.h"
#include "framework/trace/event_source.h"

namespace periph_rig {

class SmallBlock : public loom::Component {
public:
    explicit SmallBlock(const std::string& name);

    loom::Port* busPort() { return &slave_.busPort(); }
    loom::Signal irqOut;
    qfx::qfxbusmaster_t masterPort;
    loom::ComponentTrace traces;

    uint32_t readRegister(uint64_t offset) const;
    void writeRegister(uint64_t offset, uint32_t value);

private:
    qfx::Tx_Result read(qfx::ReadTransaction tx);
    qfx::Tx_Result write(qfx::WriteTransaction tx);
    void fetch();

    qfx::BusSlave slave_;
    qfx::Device device_;
    loom::EventSource<uint32_t, uint32_t> writeTrace_{"REG_WRITE", "a register write"};
    uint32_t ctrl_ = 0;
    uint32_t addr_ = 0;
    uint32_t data_ = 0;
};

}  // namespace periph_rig
