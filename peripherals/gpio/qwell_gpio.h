// The general-purpose port: sixteen pins behind a 4 KiB register block.
// Output data leaves through `GPIO_Out` at every write of the data
// registers or a masked window; input values arrive through `GPIO_In`, and
// each one evaluates the interrupt (level, rising and falling terms) and
// drives `GPIO_Intr`. `GPIO_MIS` is never driven.
//   0x000 DATA      write: DATA and DATAOUT      0x004 DATAOUT
//   0x010..0x034    set/clear pairs of outen, altfunc, inten, inttype,
//                   intpol; either offset of a pair reads the state word
//   0x038 INTSTATUSCLR  read: the pending bits; write: clears them
//   0x400..0x7FF    low-byte masked window (mask in offset bits 9:2)
//   0x800..0xBFF    high-byte masked window
//   0xFD0..0xFFC    identification (part 0x820, revision 1)
#pragma once

#include <cstdint>

#include "bus/protocol/bus_protocols.h"
#include "framework/composite/leaf_component.h"
#include "framework/protocol/signal_protocols.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__QWELL_GPIO : public loom::LeafComponent {
public:
    static const loom::LeafDescription kLeaf;

    Component__QWELL_GPIO(const char* qualifiedName, loom::SimulationEngine* engine,
                          const loom::Params& parameters);
    ~Component__QWELL_GPIO() override;

    uint32_t read_register(uint32_t offset);
    void write_register(uint32_t offset, uint32_t value);

    uint32_t readRegister(uint32_t number) override { return read_register(number); }
    void writeRegister(uint32_t number, uint32_t value) override { write_register(number, value); }

private:
    qfx::Tx_Result read(qfx::ReadTransaction tx);
    qfx::Tx_Result write(qfx::WriteTransaction tx);
    void setInput(unsigned int value);

    uint32_t masked_read(uint32_t mask) const;
    void masked_write(uint32_t value, uint32_t mask);
    void drive_output();
    void update_interrupt();
    void drive_interrupt();
    // The state word that the set/clear pair at `offset` (0x010 to 0x034)
    // sets and clears.
    uint32_t& pairWord(uint32_t offset);

    void initAfterChildren() override;
    void resetOwnState(int level) override;
    void resetAfterChildren(int level) override;

    Value_45 GPIO_In;
    QFXBus_45 qfxbus;
    Value_45 GPIO_Out;
    Signal_45 GPIO_Intr;
    Value_45 GPIO_MIS;
    QFXDevice_45 device;

    // Register words: the other thirteen of the debug view are only ever 0.
    uint32_t data_ = 0;
    uint32_t dataOut_ = 0;
    // State words, 0 until first written.
    uint32_t portIn_ = 0;
    uint32_t irqIn_ = 0;
    uint32_t irqLastIn_ = 0;
    uint32_t outen_ = 0;
    uint32_t altfunc_ = 0;
    uint32_t inten_ = 0;
    uint32_t inttype_ = 0;
    uint32_t intpol_ = 0;
    uint32_t intPending_ = 0;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
