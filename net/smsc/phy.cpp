/*
 * Decodes serial management frames, one bit per rising clock edge, and serves reads and writes of
 * an array of 16-bit registers. managementWrite() finds the edges and hands the data bit to
 * clock(), whose state machine walks through preamble, start, opcode, two addresses, turnaround
 * and data. Read data leaves through mdiOutput_, while write data gathers in writeShift_ until
 * endOfData() stores it. Each frame ends in restart(), so the next one needs a full preamble
 * again.
 */
#include "net/smsc/phy.h"

#include "net/smsc/phy_registers.h"
#include "net/smsc/smsc_core.h"

namespace {

constexpr uint32_t kPreambleOnes = 32;
constexpr uint32_t kAddressBits = 5;
constexpr uint32_t kDataBits = 16;
constexpr uint8_t kDataIn = 0x01;
constexpr uint8_t kClock = 0x04;
constexpr uint8_t kDataOut = 0x02;

// Register 0 never stores its top bit (the self-clearing reset).
constexpr uint16_t kControlWritable = 0x7fff;

}  // namespace

PHY::PHY(SMSCcore& core) : core_(core) {
    reset();
}

void PHY::reset() {
    registers_.fill(0);
    for (const loom::RegisterRow& row : phy_registers::kTable)
        registers_[row.offset] = static_cast<uint16_t>(row.reset);
    restart();
    mdiOutput_ = 0;
    lastByte_ = 0;
}

void PHY::restart() {
    state_ = PREAMBLE;
    counter_ = kPreambleOnes;
}

void PHY::managementWrite(uint8_t value) {
    const bool rising = (value & kClock) != 0 && (lastByte_ & kClock) == 0;
    lastByte_ = value;
    if (rising) clock(value & kDataIn);
}

void PHY::clock(uint32_t d) {
    switch (state_) {
        case PREAMBLE:
            // The 32 ones must be consecutive: a 0 among them starts the count again.
            if (d == 0) {
                counter_ = kPreambleOnes;
            } else if (--counter_ == 0) {
                state_ = START1;
            }
            break;
        case START1:
            // Extra ones after the preamble are harmless; the first 0 begins the start pattern.
            if (d == 0) state_ = START2;
            break;
        case START2:
            if (d == 1) state_ = OPCODE1;
            break;
        case OPCODE1:
            // The read flag arrives before the write flag, so opcode 10 reads and 01 writes.
            read_ = d != 0;
            state_ = OPCODE2;
            break;
        case OPCODE2:
            write_ = d != 0;
            writeShift_ = 0;
            counter_ = kAddressBits;
            state_ = PHY_ADDRESS;
            break;
        case PHY_ADDRESS:
            writeShift_ = static_cast<uint16_t>(writeShift_ << 1 | d);
            if (--counter_ != 0) break;
            if (writeShift_ != 0) {
                restart();  // only PHY address 0 answers
            } else {
                address_ = 0;
                counter_ = kAddressBits;
                state_ = REG_ADDRESS;
            }
            break;
        case REG_ADDRESS:
            address_ = (address_ << 1 | d) & 0xff;
            if (--counter_ == 0) state_ = TURNAROUND1;
            break;
        case TURNAROUND1:
            if (read_) mdiOutput_ = 0;
            state_ = TURNAROUND2;
            break;
        case TURNAROUND2:
            counter_ = kDataBits;
            state_ = DATA;
            if (read_) {
                readShift_ = registers_[address_ % kRegisters];
                mdiOutput_ = (readShift_ >> 15 & 1) != 0 ? kDataOut : 0;
            }
            break;
        case DATA: {
            // Bit 15 already went out in TURNAROUND2, so each clock here presents the following
            // bit: c = 16 shows bit 14, c = 2 shows bit 0, and c = 1 shows 0.
            const uint32_t c = counter_--;
            if (read_) mdiOutput_ = c > 1 && (readShift_ >> (c - 2) & 1) != 0 ? kDataOut : 0;
            if (write_) writeShift_ = static_cast<uint16_t>(writeShift_ << 1 | d);
            if (counter_ == 0) endOfData();
            break;
        }
        default:
            restart();
            break;
    }
}

void PHY::endOfData() {
    if (write_) {
        const uint32_t number = address_ % kRegisters;
        if (number == 0) {
            // The old state is taken before the store, and the core is told after it, because
            // loopbackChanged() reads loopback() back from this register.
            const bool wasLoopback = loopback();
            registers_[0] = writeShift_ & kControlWritable;
            if (loopback() != wasLoopback) core_.loopbackChanged();
        } else {
            registers_[number] = writeShift_;
        }
    }
    restart();
}
