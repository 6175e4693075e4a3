// A UART stand-in drives a terminal made by its factory through the
// "serial" port, inside a simulation; a loopback client plays the user.
#include <gtest/gtest.h>

#include <systemc>

#include <string>
#include <vector>

#include "framework/protocol/signal_protocols.h"
#include "hostio/terminal/telnet_terminal.h"
#include "hostio/terminal/telnet_terminal_factory.h"
#include "tests/hostio/terminal/terminal_client.h"
#include "tests/support/sc_harness.h"

namespace {

using namespace terminal_test;

// What a UART sees of its terminal: the other end of "serial".
struct UartStandIn {
    // The port the UART drives; Board connects it to the terminal's "serial" port. Calls on its
    // connector therefore reach the terminal.
    ZRK_TQB2_Tessel_Z44_UVO_NMS::SerialData_45 serial_out;
};

struct Board {
    explicit Board(const loom::Params& extra)
        : terminal(static_cast<TelnetTerminal&>(
              tree.instantiate(makeTelnetTerminalFactory(), "top:telnetterminal0", quietProperties(extra)))) {
        uart.serial_out.connectTo(terminal.findPort("serial"));
        tree.start();
        // The tests read the port as soon as a Board exists, and it stays 0 until the terminal is
        // listening.
        EXPECT_TRUE(waitUntil([&] { return terminal.socket().getPort() != 0; }));
    }
    // Runs `body` as the UART, on the simulation thread.
    void asUart(std::function<void(UartStandIn&)> body) {
        zrk_test::atStart([this, body] { body(uart); });
        // Callers read the locals that body filled right after asUart returns, so the simulation
        // has to run here.
        zrk_test::runFor(sc_core::sc_time(1, sc_core::SC_US));
    }

    // Must stay declared before terminal: members are initialised in declaration order, and that
    // reference comes from a call on this tree.
    zrk_test::ComponentTree tree;
    TelnetTerminal& terminal;
    UartStandIn uart;
};

TEST(TerminalScenarios, UartOutputReachesATelnetClientAfterTheNegotiation) {
    Board board(loom::Params{{"mode", "telnet"}});
    TerminalClient client(board.terminal.socket().getPort());
    for (int command = 0; command < 5; ++command) {
        const Bytes part = client.receive(3);
        ASSERT_EQ(part.size(), 3u);
        // Each answer repeats the third byte of its command, which the size check above makes
        // present. Without answers the terminal would wait before it sends the data.
        client.send(Bytes{0xFF, 0xFE, part[2]});
    }
    board.asUart([](UartStandIn& uart) {
        for (char c : std::string("hello\n")) uart.serial_out.connector.dataTransmit(static_cast<uint8_t>(c));
    });
    const Bytes received = client.receive(6);
    EXPECT_EQ(std::string(received.begin(), received.end()), "hello\n");
}

TEST(TerminalScenarios, TypedBytesReachTheUartThenNothingIsWaiting) {
    Board board(loom::Params{});
    TerminalClient client(board.terminal.socket().getPort());
    client.send("ab");
    // The UART polls three times without pausing, so both bytes must be queued first or a poll
    // would find the ring empty too early.
    ASSERT_TRUE(waitUntil([&] { return board.terminal.socket().receiveRing().used() == 2; }));
    std::vector<unsigned short> polled;
    board.asUart([&](UartStandIn& uart) {
        for (int i = 0; i < 3; ++i) polled.push_back(uart.serial_out.connector.dataReceive());
    });
    // 0x1000 means that nothing is waiting. It lies outside the 8-bit range, so no typed byte can
    // be mistaken for it.
    EXPECT_EQ(polled, (std::vector<unsigned short>{0x61, 0x62, 0x1000}));
}

TEST(TerminalScenarios, ModemSignalsKeepTheTerminalsNibble) {
    Board board(loom::Params{});
    unsigned char signals = 0;
    board.asUart([&](UartStandIn& uart) {
        uart.serial_out.connector.signalsSet(0xA5);
        signals = uart.serial_out.connector.signalsGet();
    });
    // The upper nibble A comes from the value set; the lower nibble 5 is not taken over, and the
    // terminal's own E is read back.
    EXPECT_EQ(signals, 0xAE);
}

}  // namespace
