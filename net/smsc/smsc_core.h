// The register file of the Ethernet controller: four banks of 16 bytes seen
// through a shared bank select, the interrupt status, mask and line, and the
// side effects that register writes have on the packet memory, the PHY and
// the packet back-end.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "net/smsc/smsc_registers.h"

class MMU;
class PHY;
class SMSC;

// Absolute register byte numbers (16 x bank + offset) the model gives
// meaning to, from the register rows.
namespace smsc_reg {
inline constexpr uint32_t TCR_LO = smscNumberOf("TCR");
inline constexpr uint32_t TCR_HI = TCR_LO + 1;
inline constexpr uint32_t RCR_LO = smscNumberOf("RCR");
inline constexpr uint32_t RCR_HI = RCR_LO + 1;
inline constexpr uint32_t MIR_LO = smscNumberOf("MIR");
inline constexpr uint32_t MIR_HI = MIR_LO + 1;
inline constexpr uint32_t BANK = smscNumberOf("BANK");
inline constexpr uint32_t BANK_HI = BANK + 1;
inline constexpr uint32_t CONFIG_HI = smscNumberOf("CONFIG") + 1;
inline constexpr uint32_t BASE = smscNumberOf("BASE");
inline constexpr uint32_t IA0 = smscNumberOf("IA0_1");
inline constexpr uint32_t CONTROL_LO = smscNumberOf("CONTROL");
inline constexpr uint32_t CONTROL_HI = CONTROL_LO + 1;
inline constexpr uint32_t MMU_COMMAND = smscNumberOf("MMU_COMMAND");
inline constexpr uint32_t PNR = smscNumberOf("PNR");
inline constexpr uint32_t ALLOCATED = smscNumberOf("ALLOCATED");
inline constexpr uint32_t FIFO_TX = smscNumberOf("FIFO_PORTS");
inline constexpr uint32_t FIFO_RX = FIFO_TX + 1;
inline constexpr uint32_t POINTER_LO = smscNumberOf("POINTER");
inline constexpr uint32_t POINTER_HI = POINTER_LO + 1;
inline constexpr uint32_t DATA = smscNumberOf("DATA");
inline constexpr uint32_t DATA_LAST = DATA + 3;
inline constexpr uint32_t INTERRUPT = smscNumberOf("INTERRUPT");
inline constexpr uint32_t INTERRUPT_MASK = smscNumberOf("INTERRUPT_MASK");
inline constexpr uint32_t MT0 = smscNumberOf("MT0_1");
inline constexpr uint32_t MT_LAST = smscNumberOf("MT6_7") + 1;
inline constexpr uint32_t MGMT_LO = smscNumberOf("MGMT");
inline constexpr uint32_t MGMT_HI = MGMT_LO + 1;
inline constexpr uint32_t REVISION_LO = smscNumberOf("REVISION");
inline constexpr uint32_t REVISION_HI = REVISION_LO + 1;
inline constexpr uint32_t ERCV = smscNumberOf("ERCV");
inline constexpr uint32_t COUNT = 64;
static_assert(TCR_LO == 0 && BANK == 14 && MMU_COMMAND == 32 && ERCV == 60, "16 x bank + offset");
}  // namespace smsc_reg

// Interrupt status bits (register 44).
namespace smsc_int {
inline constexpr uint8_t RCV = 0x01;
inline constexpr uint8_t TX = 0x02;
inline constexpr uint8_t TX_EMPTY = 0x04;
inline constexpr uint8_t ALLOC = 0x08;
inline constexpr uint8_t RX_OVRN = 0x10;
// The bits a write of register 44 acknowledges.
inline constexpr uint8_t ACKNOWLEDGEABLE = 0xd6;
}  // namespace smsc_int

// The sizes of a register access: 1, 2 or 4 bytes.
inline bool isRegisterAccessSize(uint32_t size) {
    return size == 1 || size == 2 || size == 4;
}

class SMSCcore {
public:
    // The offset the bus reads as 0 without a register behind it.
    static constexpr uint32_t kBankBytes = 16;
    static constexpr uint32_t kZeroOffset = 0x50;

    explicit SMSCcore(SMSC& owner);
    ~SMSCcore();
    SMSCcore(const SMSCcore&) = delete;
    SMSCcore& operator=(const SMSCcore&) = delete;

    // The bus path through the current bank, `size` 1, 2 or 4 bytes, lowest
    // number in the least significant byte. False for an offset above 15
    // (except kZeroOffset, read as true with `value` untouched) or another
    // size. While the bank select holds a bank above 3, only offsets 14 and
    // 15 reach a register (the bank select); bytes past number 63 read 0
    // and are not written.
    bool readRegister(uint32_t offset, uint32_t& value, uint32_t size);
    bool writeRegister(uint32_t offset, uint32_t value, uint32_t size);
    // A 4-byte write of the data register in the current bank: it moves
    // packet bytes and the pointer only, never a status or interrupt bit.
    bool isDataWrite(uint32_t offset, uint32_t size) const {
        return size == 4 && offset < kBankBytes && kBankBytes * bank() + offset == smsc_reg::DATA;
    }
    // The same byte rules by absolute number, whatever the bank select.
    bool writeAbsolute(uint32_t number, uint32_t value, uint32_t size);

    // One register byte with its side effects; numbers from 64 up read 0
    // and are not written.
    uint8_t readByte(uint32_t number);
    void writeByte(uint32_t number, uint8_t value);

    // The stored byte, without side effects (the packet memory's view).
    uint8_t stored(uint32_t number) const { return regs_[number]; }
    void store(uint32_t number, uint8_t value) { regs_[number] = value; }
    uint16_t stored16(uint32_t number) const {
        return static_cast<uint16_t>(regs_[number] | regs_[number + 1] << 8);
    }
    void store16(uint32_t number, uint16_t value) {
        regs_[number] = static_cast<uint8_t>(value);
        regs_[number + 1] = static_cast<uint8_t>(value >> 8);
    }
    uint8_t bank() const { return regs_[smsc_reg::BANK]; }

    // Refreshes the status, then drives "intr" if the level changed.
    void updateInterrupt();
    // The refresh alone: receive FIFO for bit 0, completion FIFO for 1 and 2.
    void refreshStatus();
    void setInterruptBits(uint8_t mask) { regs_[smsc_reg::INTERRUPT] |= mask; }
    void clearInterruptBits(uint8_t mask) { regs_[smsc_reg::INTERRUPT] &= static_cast<uint8_t>(~mask); }
    bool line() const { return line_; }

    void hardReset();
    void softReset();
    void resetPhyAndMmu();
    // The PHY's loopback bit changed.
    void loopbackChanged();
    // Registers 48 to 55, register 48 in the least significant byte.
    uint64_t multicastTable() const;

    MMU& mmu() { return *mmu_; }
    PHY& phy() { return *phy_; }

private:
    // The absolute number of byte `offset` of the current bank, or -1 where
    // no register byte lies.
    int32_t numberInBank(uint32_t offset) const;
    using Lanes = std::array<int32_t, 4>;
    // The access's byte rules over the numbers of its four byte lanes (-1:
    // none); `offset` is its offset within a bank.
    uint32_t readLanes(const Lanes& lanes, uint32_t size);
    void writeLanes(const Lanes& lanes, uint32_t offset, uint32_t value, uint32_t size);
    // The four DATA bytes in one pass of the data port.
    void writeData(uint32_t value);
    void writeSideEffects(uint32_t number, uint8_t value, uint8_t old);
    void acknowledge(uint8_t value, uint8_t old);
    void updateLoopback();

    SMSC& owner_;
    bool line_ = false;
    std::array<uint8_t, smsc_reg::COUNT> regs_{};
    std::unique_ptr<MMU> mmu_;
    std::unique_ptr<PHY> phy_;
};
