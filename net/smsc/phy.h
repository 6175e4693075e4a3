// The controller's internal PHY as the guest sees it: 32 management
// registers reached by bit-banging MII management frames through the low
// byte of MGMT (bit 0 data in, bit 1 data out, bit 2 clock).
#pragma once

#include <array>
#include <cstdint>

class SMSCcore;

class PHY {
public:
    static constexpr uint32_t kRegisters = 32;
    static constexpr uint16_t kLoopback = 0x4000;

    // `core` hears of changes of the loopback bit.
    explicit PHY(SMSCcore& core);

    // Registers to their defaults and the frame machine to the preamble;
    // the opcode flags, register address and shift values are kept.
    void reset();
    // The value of MGMT low: the data-out bit and the other bits last written.
    uint8_t managementRead() const { return static_cast<uint8_t>(mdiOutput_ | (lastByte_ & 0xfd)); }
    // Stores the byte and advances the frame machine on a rising clock edge.
    void managementWrite(uint8_t value);
    bool loopback() const { return (registers_[0] & kLoopback) != 0; }

    uint16_t registerValue(uint32_t number) const { return registers_[number]; }
    uint32_t state() const { return state_; }

private:
    enum State : uint32_t {
        PREAMBLE = 0,
        START1 = 1,
        START2 = 2,
        OPCODE1 = 3,
        OPCODE2 = 4,
        PHY_ADDRESS = 5,
        REG_ADDRESS = 6,
        TURNAROUND1 = 7,
        TURNAROUND2 = 8,
        DATA = 9,
    };

    void clock(uint32_t d);
    void restart();
    void endOfData();

    SMSCcore& core_;
    uint32_t state_ = PREAMBLE;
    uint32_t counter_ = 0;
    bool read_ = false;
    bool write_ = false;
    uint32_t address_ = 0;
    uint16_t readShift_ = 0;
    uint16_t writeShift_ = 0;
    uint8_t mdiOutput_ = 0;
    uint8_t lastByte_ = 0;
    std::array<uint16_t, kRegisters> registers_{};
};
