// Management frames bit-banged through MGMT low (bank 3, offset 8), as a
// guest driver reaches the PHY's registers.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/net/smsc/smsc_fixture.h"

namespace net_test {

// Clocks bits into the PHY through MGMT low as a guest does: data with the
// clock low, then with the clock high. Answers the data-out bit seen after
// each rising edge.
class Management {
public:
    explicit Management(SmscUnderTest& t) : t_(t) { t_.bus.selectBank(3); }

    std::vector<int> clock(const std::vector<int>& bits) {
        std::vector<int> seen;
        for (const int bit : bits) {
            t_.bus.write(8, 0x08 | bit, 1);
            t_.bus.write(8, 0x0C | bit, 1);
            seen.push_back((t_.bus.read(8, 1) >> 1) & 1);
        }
        return seen;
    }
    void preamble(int ones = 32) { clock(std::vector<int>(ones, 1)); }
    // Start, opcode, PHY address and register address.
    void header(bool read, bool write, uint32_t phy, uint32_t reg) {
        std::vector<int> bits{0, 1, read ? 1 : 0, write ? 1 : 0};
        for (int i = 4; i >= 0; --i) bits.push_back(phy >> i & 1);
        for (int i = 4; i >= 0; --i) bits.push_back(reg >> i & 1);
        clock(bits);
    }
    // The turnaround, then 16 data bits; the bits read, most significant first.
    uint16_t data(uint16_t written = 0) {
        const std::vector<int> turnaround = clock({0, 0});
        std::vector<int> bits;
        for (int i = 15; i >= 0; --i) bits.push_back(written >> i & 1);
        const std::vector<int> seen = clock(bits);
        uint16_t value = static_cast<uint16_t>(turnaround[1]);
        for (int i = 0; i < 15; ++i) value = static_cast<uint16_t>(value << 1 | seen[i]);
        return value;
    }
    uint16_t readRegister(uint32_t reg, uint32_t phy = 0) {
        preamble();
        header(true, false, phy, reg);
        return data();
    }
    void writeRegister(uint32_t reg, uint16_t value) {
        preamble();
        header(false, true, 0, reg);
        data(value);
    }

private:
    SmscUnderTest& t_;
};

}  // namespace net_test
