/*
 * Implements the banked register file and sends accesses with side effects to the packet memory,
 * the PHY or the owner. A bus access is first resolved to four lanes, the absolute register number
 * of each byte or -1, and then carried out byte by byte through readByte() and writeByte(). Packet
 * data written as a whole word skips the lanes. regs_ holds the stored bytes, but several
 * registers are computed on reading or act on writing instead. updateInterrupt() derives the
 * interrupt line from status and mask. On a full reset the owner calls resetPhyAndMmu(),
 * hardReset() and softReset() in that order.
 */
#include "net/smsc/smsc_core.h"

#include "net/pktif/hsif.h"
#include "net/smsc/mmu.h"
#include "net/smsc/phy.h"
#include "net/smsc/smsc.h"
#include "net/smsc/unsupported_features.h"

using namespace smsc_reg;

namespace {

constexpr uint32_t kBankBytes = SMSCcore::kBankBytes;
// The 32-bit word whose upper half is the bank select.
constexpr uint32_t kBankSelectWord = smsc_offset::BANK_SELECT - 2;
constexpr uint32_t kLastBank = 3;
constexpr uint8_t kBankHighValue = 0x33;
constexpr uint8_t kRevisionLow = 0x91;
constexpr uint8_t kRevisionHigh = 0x33;
constexpr uint16_t kBaseReset = 0x1800;

// The register bytes after a hard reset, by absolute number; kKept bytes
// keep their value.
constexpr int16_t kKept = -1;
// clang-format off
constexpr int16_t kHardReset[COUNT] = {
    // Bank 0: TCR, EPH, RCR, COUNTER, MIR, RPCR, (unnamed), BANK.
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x04, 0x00, 0x00, kKept, kKept, 0x00, 0x33,
    // Bank 1: CONFIG, BASE, IA0_1 to IA4_5, GP, CONTROL, BANK.
    0xB1, 0xA0, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x12, kKept, kKept,
    // Bank 2: MMU_COMMAND, PNR, ALLOCATED, FIFO_PORTS, POINTER, DATA, INTERRUPT, its mask, BANK.
    0x00, 0x00, 0x00, 0x80, 0x80, 0x80, 0x00, 0x00, kKept, kKept, kKept, kKept, 0x04, 0x00, kKept, kKept,
    // Bank 3: MT0_1 to MT6_7, MGMT, REVISION, ERCV, BANK.
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x30, 0x33, 0x91, 0x33, 0x1F, 0x00, kKept, kKept,
};
// clang-format on

bool bit(uint8_t value, uint32_t n) {
    return (value >> n & 1) != 0;
}

// Compares with the stored byte, so writing the same 1 again does not repeat the action; the bit
// must first be written as 0.
bool rose(uint8_t value, uint8_t old, uint32_t n) {
    return bit(value, n) && !bit(old, n);
}

bool changed(uint8_t value, uint8_t old, uint32_t n) {
    return bit(value, n) != bit(old, n);
}

// Every bank ends in the same bank select, so the remainder is tested and all the copies share
// regs_[BANK].
bool isBankSelect(uint32_t number) {
    return number % kBankBytes == BANK;
}

bool isBankHigh(uint32_t number) {
    return number % kBankBytes == BANK_HI;
}

}  // namespace

// The PHY receives a core still under construction. Its constructor must not report a loopback
// change, since updateLoopback() needs both phy_ and the owner's back-end holder, and neither is
// set yet.
SMSCcore::SMSCcore(SMSC& owner) : owner_(owner) {
    mmu_ = std::make_unique<MMU>(owner, *this, owner.cacheSize());
    phy_ = std::make_unique<PHY>(*this);
}

SMSCcore::~SMSCcore() {
    phy_.reset();
    mmu_.reset();
}

int32_t SMSCcore::numberInBank(uint32_t offset) const {
    // With a bank number above 3 only the bank select stays reachable, which lets the guest switch
    // back to a real bank. In bank 2, by contrast, offset 12 gives 2 * 16 + 12 = 44, the interrupt
    // status.
    if (bank() > kLastBank) return offset == BANK || offset == BANK_HI ? static_cast<int32_t>(offset) : -1;
    const uint32_t number = kBankBytes * bank() + offset;
    return number < COUNT ? static_cast<int32_t>(number) : -1;
}

bool SMSCcore::readRegister(uint32_t offset, uint32_t& value, uint32_t size) {
    // `value` is left untouched here; SMSC::read() has set it to 0 beforehand.
    if (offset == kZeroOffset) return true;
    if (offset >= kBankBytes || !isRegisterAccessSize(size)) return false;
    const Lanes lanes{numberInBank(offset), numberInBank(offset + 1), numberInBank(offset + 2),
                      numberInBank(offset + 3)};
    value = readLanes(lanes, size);
    return true;
}

bool SMSCcore::writeRegister(uint32_t offset, uint32_t value, uint32_t size) {
    if (offset >= kBankBytes || !isRegisterAccessSize(size)) return false;
    if (isDataWrite(offset, size)) {
        writeData(value);
        return true;
    }
    // All lanes are resolved before the first byte is written, so a write that changes the bank
    // select cannot redirect its own later bytes.
    const Lanes lanes{numberInBank(offset), numberInBank(offset + 1), numberInBank(offset + 2),
                      numberInBank(offset + 3)};
    writeLanes(lanes, offset, value, size);
    return true;
}

// Takes an absolute register number and ignores the selected bank. The remainder passed as offset
// keeps the special cases of writeLanes() working as for a bus write.
bool SMSCcore::writeAbsolute(uint32_t number, uint32_t value, uint32_t size) {
    if (number >= COUNT || !isRegisterAccessSize(size)) return false;
    Lanes lanes;
    for (uint32_t i = 0; i < lanes.size(); ++i)
        lanes[i] = number + i < COUNT ? static_cast<int32_t>(number + i) : -1;
    writeLanes(lanes, number % kBankBytes, value, size);
    return true;
}

uint32_t SMSCcore::readLanes(const Lanes& lanes, uint32_t size) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < size; ++i) {
        // Bytes are read in ascending order, lowest first, which matters for registers where each
        // read has an effect. Lanes of -1 contribute 0.
        if (lanes[i] >= 0) value |= static_cast<uint32_t>(readByte(static_cast<uint32_t>(lanes[i]))) << 8 * i;
    }
    return value;
}

void SMSCcore::writeLanes(const Lanes& lanes, uint32_t offset, uint32_t value, uint32_t size) {
    const auto put = [&](uint32_t lane) {
        if (lanes[lane] >= 0)
            writeByte(static_cast<uint32_t>(lanes[lane]), static_cast<uint8_t>(value >> 8 * lane));
    };
    const int32_t first = lanes[0];
    if (size == 1) {
        put(0);
    } else if (size == 2) {
        // A 16-bit write to the revision register is dropped whole.
        if (first == REVISION_LO) return;
        put(0);
        put(1);
    } else if (offset == kBankSelectWord) {
        // A 32-bit write at offset 12 of any bank sets the bank select only.
        writeByte(BANK, static_cast<uint8_t>(value >> 16));
    } else if (first == REVISION_LO) {
        // A 32-bit write starting at the revision register reaches only its upper half, ERCV:
        // 0x001F0000 stores 0x1F there.
        writeByte(ERCV, static_cast<uint8_t>(value >> 16));
        writeByte(ERCV + 1, static_cast<uint8_t>(value >> 24));
    } else {
        put(0);
        put(1);
        // The upper half would fall on the revision register, which cannot be written.
        if (first == MGMT_LO) return;
        put(2);
        put(3);
    }
}

void SMSCcore::writeData(uint32_t value) {
    // Split by shifts, so the low byte comes first on every host, and handed over in one call
    // instead of four single-byte writes.
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    mmu_->dataWrite(bytes, 4);
}

uint8_t SMSCcore::readByte(uint32_t number) {
    if (number >= COUNT) return 0;
    if (isBankSelect(number)) return regs_[BANK];
    if (isBankHigh(number)) return kBankHighValue;
    switch (number) {
        case MIR_LO:
            return mmu_->sizeUnits();
        case MIR_HI:
            return mmu_->freeUnits();
        case CONTROL_LO:
            // The two EEPROM operation bits always read as 0, so an operation looks finished at
            // once.
            return regs_[number] & 0xfc;
        case MMU_COMMAND:
            // Bit 0 is not the stored one but shows whether the packet memory is still busy with a
            // command.
            return static_cast<uint8_t>((regs_[number] & 0xfe) | (mmu_->busy() ? 1 : 0));
        case FIFO_TX:
            return mmu_->completionHead();
        case FIFO_RX:
            return mmu_->receiveHead();
        case POINTER_HI:
            return regs_[number] & 0xf7;
        case INTERRUPT:
            // The stored status may be out of date, so it is brought up to date before it is
            // returned.
            refreshStatus();
            return regs_[number];
        case MGMT_LO:
            return phy_->managementRead();
        case REVISION_LO:
            return kRevisionLow;
        case REVISION_HI:
            return kRevisionHigh;
        default:
            break;
    }
    if (number >= DATA && number <= DATA_LAST) return mmu_->dataRead();
    return regs_[number];
}

void SMSCcore::writeByte(uint32_t number, uint8_t value) {
    if (number >= COUNT) return;
    if (isBankSelect(number)) {
        regs_[BANK] = value;
        return;
    }
    // The old value is fetched before anything is stored, because the side effects depend on which
    // bits change.
    const uint8_t old = regs_[number];
    reportUnsupportedFeatures(owner_, number, value);
    writeSideEffects(number, value, old);
}

void SMSCcore::writeSideEffects(uint32_t number, uint8_t value, uint8_t old) {
    switch (number) {
        case TCR_LO:
            if (rose(value, old, 0)) mmu_->transmitPending();
            break;
        case TCR_HI:
            // Stored before the calls below, since updateLoopback() reads this bit back from
            // regs_.
            regs_[number] = value;
            if (changed(value, old, 5)) updateLoopback();
            if (changed(value, old, 3)) owner_.holder().SetFullDuplex(bit(value, 3));
            return;
        case RCR_LO:
            // The bit is inverted: setting bit 1 turns the address filter off.
            if (changed(value, old, 1)) owner_.holder().SetAddressFilter(!bit(value, 1));
            if (changed(value, old, 2)) owner_.holder().SetAllMulticast(bit(value, 2));
            break;
        case RCR_HI:
            // The byte is stored after the reset with bit 7 still set, so another soft reset needs
            // a write of 0 to that bit first.
            if (rose(value, old, 7)) owner_.performAction(SMSC::Action::SoftReset);
            if (changed(value, old, 0)) owner_.holder().SetRxEnable(bit(value, 0));
            break;
        case CONTROL_LO:
            regs_[number] = value & 0xfc;
            // Exactly one of the EEPROM store and reload bits: an operation,
            // which changes nothing as the controller has no EEPROM.
            if (bit(value, 0) != bit(value, 1)) owner_.diagnostic("EEPROM op x%X", value);
            return;
        case MMU_COMMAND:
            // The action carries no operand, so the command must be in its register before the
            // action starts.
            regs_[number] = value;
            owner_.performAction(SMSC::Action::MmuCommand);
            return;
        case INTERRUPT:
            acknowledge(value, old);
            return;
        case MGMT_LO:
            phy_->managementWrite(value);
            return;
        case 2:
        case 6:
        case MIR_LO:
        case ALLOCATED:
        case FIFO_TX:
        case FIFO_RX:
        case REVISION_LO:
        case REVISION_HI:
            return;
        default:
            break;
    }
    if (number >= DATA && number <= DATA_LAST) {
        mmu_->dataWrite(&value, 1);
        return;
    }
    if (isBankHigh(number)) return;
    regs_[number] = value;
    // Stored first, because the action rebuilds the whole table from regs_. A 32-bit write to the
    // table therefore passes it on four times, once for each byte.
    if (number >= MT0 && number <= MT_LAST) owner_.performAction(SMSC::Action::Multicast);
}

void SMSCcore::acknowledge(uint8_t value, uint8_t old) {
    // Transmit is acknowledged only if bit 1 is written as 1 and was already set in the stored
    // status. The written value itself is never stored as the status.
    if (bit(value, 1) && bit(old, 1)) mmu_->acknowledgeTransmit();
    clearInterruptBits(value & smsc_int::ACKNOWLEDGEABLE);
}

void SMSCcore::refreshStatus() {
    mmu_->refreshStatus();
}

void SMSCcore::updateInterrupt() {
    refreshStatus();
    // One bit set in both bytes is enough: status 0x04 with mask 0x04 raises the line, and with
    // mask 0x00 it does not. line_ remembers the level, so the owner is called only on a change.
    const bool level = (regs_[INTERRUPT] & regs_[INTERRUPT_MASK]) != 0;
    if (level == line_) return;
    line_ = level;
    owner_.driveInterrupt(level);
}

void SMSCcore::hardReset() {
    // Stores directly instead of through writeByte(), so no side effects such as a soft reset or a
    // multicast update are triggered.
    for (uint32_t n = 0; n < COUNT; ++n)
        if (kHardReset[n] != kKept) regs_[n] = static_cast<uint8_t>(kHardReset[n]);
}

void SMSCcore::softReset() {
    // The line is driven inactive unconditionally, and line_ is set to match, so that the next
    // updateInterrupt() compares against the real level.
    line_ = false;
    owner_.driveInterrupt(false);
    regs_[BANK] = 0;
    store16(BASE, kBaseReset);
    writeByte(BANK_HI, kBankHighValue);
}

void SMSCcore::resetPhyAndMmu() {
    phy_->reset();
    mmu_->reset();
}

void SMSCcore::loopbackChanged() {
    updateLoopback();
}

void SMSCcore::updateLoopback() {
    // Either source is enough, so clearing one bit leaves loopback on while the other is still
    // set.
    owner_.holder().SetLoopback(bit(regs_[TCR_HI], 5) || phy_->loopback());
}

uint64_t SMSCcore::multicastTable() const {
    uint64_t table = 0;
    // Runs from MT_LAST down to MT0, which leaves MT0 in the lowest byte: with MT0 = 0x01, the
    // next register 0x02 and the others 0, the result is 0x0201.
    for (uint32_t n = MT_LAST + 1; n-- > MT0;) table = table << 8 | regs_[n];
    return table;
}
