// The synchronous serial port: a register block that hands each word written
// to its data register to the serial peer on `txd` at once, and keeps the
// words the peer delivers on `rxd` in an eight-entry receive FIFO (kept
// across reset) until software reads the data register. The port receives
// while it sends: a word written whose transfer brings nothing back on `rxd`
// receives a 0 word. It raises the receive, overrun and combined interrupts
// and sends receive DMA requests (1: four words or fewer held, 2: more).
//   0x000 SSPCR0   0x004 SSPCR1   0x008 SSPDR    0x00C SSPSR    0x010 SSPCPSR
//   0x014 SSPIMSC  0x018 SSPRIS   0x01C SSPMIS   0x020 SSPICR   0x024 SSPDMACR
//   0xFE0..0xFFC   identification
// Reads of 1, 2 or 4 bytes aligned to their size; writes of any size, taken
// as one word; a debugger's access does what the bus access does.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "bus/protocol/bus_protocols.h"
#include "bus/records/transactions.h"
#include "bus/records/tx_result.h"
#include "framework/composite/leaf_component.h"
#include "framework/protocol/device_protocols.h"
#include "framework/protocol/signal_protocols.h"
#include "framework/protocol/timing_protocols.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

loom::ComponentFactory* create_BS223_SSP_TQB2_factory();

class Component__BS223_SSP_TQB2 : public loom::LeafComponent {
public:
    static const loom::GeneratedTypeInfo kType;
    static const loom::GeneratedTypeRow kRow;
    static const loom::LeafDescription kLeaf;
    static constexpr uint32_t kFifoDepth = 8;

    Component__BS223_SSP_TQB2(const char* qualifiedName, loom::SimulationEngine* engine,
                              const loom::Params& parameters);
    ~Component__BS223_SSP_TQB2() override;

    // read_register and write_register of bus and debugger alike.
    uint32_t readRegister(uint32_t offset) override;
    void writeRegister(uint32_t offset, uint32_t value) override;
    // A read without side effects: DR shows the oldest received word (0
    // when none) and stays; nothing is reported.
    uint32_t peekRegister(uint32_t offset) override;

private:
    // What the register at `offset` reads, or nothing for an offset without
    // a register.
    std::optional<uint32_t> registerValue(uint32_t offset) const;
    // "<name>: Access(<access>) Error: Invalid address 0x<offset>" on standard output.
    void reportInvalidAddress(const char* access, uint32_t offset);
    struct Registers {
        uint32_t cr0 = 0;
        uint32_t cr1 = 0;
        uint32_t sr = 0;
        uint32_t cpsr = 0;
        uint32_t imsc = 0;
        uint32_t ris = 0;
        uint32_t mis = 0;
        uint32_t icr = 0;
        uint32_t dmacr = 0;
    };

    qfx::Tx_Result deviceRead(qfx::ReadTransaction tx);
    qfx::Tx_Result deviceWrite(qfx::WriteTransaction tx);

    void receive(uint32_t value);
    uint32_t read_data();
    void write_data(uint32_t value);
    void clear_interrupts(uint32_t value);
    // Status bits 2 and 3 from the receive FIFO's count.
    void update_receive_status();
    // SSPMIS from SSPRIS and SSPIMSC; the receive interrupt (and the combined
    // one when nothing else is pending) deasserted when its masked bit drops.
    void update_masked_status();
    void drive(Signal_45& output, loom::SignalState level);
    void request_rx_dma(uint32_t word);
    // The peer's "response" on either DMA port: nothing to do.
    void ignoreResponse(unsigned int) {}
    uint32_t threshold() const;

    void initAfterChildren() override;
    void resetOwnState(int level) override;
    void resetAfterChildren(int level) override;

    Signal_45 rxintr;
    Signal_45 txintr;
    Signal_45 rorintr;
    Signal_45 rtintr;
    Signal_45 intr;
    Value_45 txd;
    Value_45 rxd;
    ClockSignal_45 clkin;
    ClockSignal_45 clk;
    ClockSignal_45 clkout;
    BD417_DMAC_DmaPortProtocol_45 rx_dma_port;
    BD417_DMAC_DmaPortProtocol_45 tx_dma_port;
    QFXBus_45 qfxbus;
    QFXDevice_45 device;

    Registers regs_;
    std::array<uint16_t, kFifoDepth> rxFifo_{};
    uint32_t rxHead_ = 0;
    uint32_t rxCount_ = 0;
    // Words that arrived on `rxd`, counted to see whether a transfer brought
    // one back.
    uint64_t wordsReceived_ = 0;
    uint32_t identification_ = 0;
    float thresholdFraction_ = 0.0f;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
