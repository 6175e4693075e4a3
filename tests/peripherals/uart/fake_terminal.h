// A terminal's end of the UART's serial link: records each character the
// UART transmits (with the simulated time) and answers "dataReceive" from a
// script of characters, 0x1000 once the script is used up.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "framework/connect/behaviour_binding.h"
#include "framework/protocol/signal_protocols.h"
#include "tests/support/sc_harness.h"

namespace uart_test {

class FakeTerminal {
public:
    FakeTerminal() {
        loom::bindBehaviour<&FakeTerminal::dataTransmit>(serial.connector.dataTransmit, this);
        loom::bindBehaviour<&FakeTerminal::dataReceive>(serial.connector.dataReceive, this);
    }
    FakeTerminal(const FakeTerminal&) = delete;
    FakeTerminal& operator=(const FakeTerminal&) = delete;

    void type(const std::string& text) { typed.insert(typed.end(), text.begin(), text.end()); }
    // The characters received so far as a text.
    std::string text() const {
        std::string out;
        for (const auto& sent : received) out.push_back(static_cast<char>(sent.second));
        return out;
    }

    ZRK_TQB2_Tessel_Z44_UVO_NMS::SerialData_45 serial;
    std::vector<std::pair<uint64_t, uint16_t>> received;
    std::deque<char> typed;
    uint32_t asked = 0;

private:
    void dataTransmit(unsigned short c) { received.emplace_back(zrk_test::nowTicks(), c); }
    unsigned short dataReceive() {
        ++asked;
        if (typed.empty()) return 0x1000;
        const unsigned short c = static_cast<unsigned char>(typed.front());
        typed.pop_front();
        return c;
    }
};

}  // namespace uart_test
