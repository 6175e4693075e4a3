// The terminal's TCP side: the port search, the telnet option commands and
// a stop during their answers' wait, clients that come, go and take over, a
// full receive ring, the listening address, closed clients with output
// pending, and drops while sending.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hostio/terminal/telnet_terminal.h"
#include "tests/hostio/terminal/terminal_client.h"
#include "tests/support/process_clock.h"

namespace {

using namespace terminal_test;
using std::chrono::milliseconds;

// Returns once the terminal has a port, so a client can connect at once. A timeout is recorded
// with EXPECT because ASSERT needs a function returning void; the terminal is then returned all
// the same.
std::unique_ptr<TelnetTerminal> makeTerminal(const loom::Params& properties, const char* name = "top:term") {
    auto terminal = std::make_unique<TelnetTerminal>(name, nullptr, properties);
    EXPECT_TRUE(waitUntil([&] { return terminal->socket().getPort() != 0; }));
    return terminal;
}

void transmit(TelnetTerminal& terminal, const std::string& text) {
    // The qualified call runs RawTerminal's own version, even where TelnetTerminal overrides or
    // hides that name.
    for (char c : text) terminal.RawTerminal::dataTransmit(static_cast<uint8_t>(c));
}

std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A socket of the test listening on 127.0.0.1:`port`; -1 when that failed.
int occupy(uint16_t port) {
    // Bound to loopback, the address a terminal uses by default, so that a terminal trying the
    // same port collides with it.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    // A failed bind or listen closes the descriptor here; a successful one belongs to the caller,
    // who has to close it.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 1) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

TEST(TerminalPortSearch, TakenStartPortBindsTheNextAndNamesIt) {
    // Two neighbouring ports are needed: the first is occupied by the test and the second must be
    // free for the search to end there.
    const uint16_t start = zrk_test::freePortPair();
    const int taken = occupy(start);
    ASSERT_GE(taken, 0);
    testing::internal::CaptureStdout();
    auto terminal =
        makeTerminal(quietProperties({{"quiet", "false"}, {"start_port", std::to_string(start)}}));
    // Read as soon as the port is nonzero, so the terminal has to print its line before it makes
    // the port visible. The line names the last part of "top:term" only.
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(terminal->socket().getPort(), start + 1);
    EXPECT_EQ(out, "term: Listening for serial connection on port " + std::to_string(start + 1) + "\n");
    close(taken);
}

TEST(TerminalPortSearch, CandidateBeyond65535BindsAPortTheSystemChooses) {
    // The next candidate would be 65536, which does not fit a 16-bit port number. Another process
    // may already hold 65535, and then the case cannot be set up.
    const int taken = occupy(65535);
    if (taken < 0) GTEST_SKIP() << "port 65535 is in use on this host";
    auto terminal = makeTerminal(quietProperties({{"start_port", "65535"}}));
    EXPECT_NE(terminal->socket().getPort(), 65535);
    // A nonzero number alone would not show that the port is usable, so a byte is sent through it.
    TerminalClient client(terminal->socket().getPort());
    transmit(*terminal, "x");
    EXPECT_EQ(text(client.receive(1)), "x");
    close(taken);
}

// Five commands of three bytes each, in the order of sending. The test reads them in threes and
// puts the last byte of each into its answer.
const Bytes kNegotiation = {0xFF, 0xFD, 0x03, 0xFF, 0xFB, 0x03, 0xFF, 0xFD,
                            0x00, 0xFF, 0xFB, 0x00, 0xFF, 0xFB, 0x01};

// A telnet client answers every command at once and is served without the
// two-second waits; a raw client gets only the data. Data is not escaped.
TEST(TerminalNegotiation, TelnetModeSendsTheOptionCommandsBeforeAnyData) {
    // The mode is compared with exact case: "Telnet" behaves like "raw" and gets no commands.
    for (const char* mode : {"telnet", "raw", "Telnet"}) {
        const bool telnet = std::string(mode) == "telnet";
        auto terminal = makeTerminal(quietProperties({{"mode", mode}}));
        // Sent before any client exists, so the bytes are already queued when the negotiation
        // starts and would come first if the order were wrong. The hex escape ends at 'h' only
        // because that is not a hex digit; a text starting with a to f would be swallowed by it.
        transmit(*terminal, "\xFFhi");
        zrk_test::ProcessClock clock;
        TerminalClient client(terminal->socket().getPort());
        Bytes received;
        if (telnet) {
            for (int command = 0; command < 5; ++command) {
                const Bytes part = client.receive(3);
                received.insert(received.end(), part.begin(), part.end());
                // A short read is answered with option 0 instead of reading past the end; the
                // comparison of all received bytes then reports it.
                client.send(Bytes{0xFF, 0xFC, part.size() == 3 ? part[2] : uint8_t{0}});
            }
        }
        const Bytes data = client.receive(3);
        received.insert(received.end(), data.begin(), data.end());
        Bytes expected = telnet ? kNegotiation : Bytes{};
        expected.insert(expected.end(), {0xFF, 'h', 'i'});
        EXPECT_EQ(received, expected) << mode;
        // The limit is below a single two-second wait, so even one answer that goes unnoticed
        // fails the test.
        EXPECT_LT(clock.seconds(), 1.5) << mode;
        // The answers were read blindly, never handed to the guest.
        EXPECT_EQ(terminal->RawTerminal::dataReceive(), 0x1000) << mode;
        EXPECT_TRUE(terminal->ctsFlowControl()) << mode;
    }
}

// A client that answers nothing: the stop ends the wait for its answer,
// which would otherwise take two seconds.
TEST(TerminalNegotiation, AStopCutsTheWaitForAnAnswerShort) {
    auto terminal = makeTerminal(quietProperties({{"mode", "telnet"}}));
    TerminalClient client(terminal->socket().getPort());
    // Once the first command has arrived, the terminal has begun to negotiate and gets no answer,
    // so the stop below falls into that wait.
    EXPECT_EQ(client.receive(3), (Bytes{0xFF, 0xFD, 0x03}));
    zrk_test::ProcessClock clock;
    terminal.reset();
    EXPECT_LT(clock.seconds(), 1.5);
}

TEST(TerminalClients, ASecondClientTakesOverAndGetsTheQueuedOutput) {
    auto terminal = makeTerminal(quietProperties());
    TerminalClient first(terminal->socket().getPort());
    transmit(*terminal, "one");
    EXPECT_EQ(text(first.receive(3)), "one");
    TerminalClient second(terminal->socket().getPort());
    // Checked before "two" is transmitted: while the first connection is still served, the text
    // could go to the wrong client.
    EXPECT_TRUE(first.closedByPeer());
    transmit(*terminal, "two");
    EXPECT_EQ(text(second.receive(3)), "two");
}

TEST(TerminalClients, AClosedClientLeavesTheOutputMeanwhileToTheNextOnTheSamePort) {
    auto terminal = makeTerminal(quietProperties());
    const int port = terminal->socket().getPort();
    {
        TerminalClient first(port);
        // Without this wait, the later check for no connection could pass before the terminal had
        // even accepted the first client.
        ASSERT_TRUE(waitUntil([&] { return terminal->socket().isConnected(); }));
    }
    // Output transmitted before the terminal notices the close could be written to the dead
    // connection and never reach the next client.
    ASSERT_TRUE(waitUntil([&] { return !terminal->socket().isConnected(); }));
    transmit(*terminal, "while nobody listened");
    TerminalClient next(port);
    EXPECT_EQ(text(next.receive(21)), "while nobody listened");
    EXPECT_EQ(terminal->socket().getPort(), port);
}

TEST(TerminalClients, AFullReceiveRingStopsReadingAndLosesNothing) {
    auto terminal = makeTerminal(quietProperties());
    TerminalClient client(terminal->socket().getPort());
    // Must be more than the receive ring holds, or the ring would never report full. The values i
    // * 7 modulo 256 repeat only after 256 bytes, so a short loss or repeat shows up as a
    // mismatch.
    Bytes typed(40000);
    for (std::size_t i = 0; i < typed.size(); ++i) typed[i] = static_cast<uint8_t>(i * 7);
    // Sending needs its own thread because it can block once the ring and the socket buffers are
    // full, and the draining happens below on this thread.
    std::thread typist([&] { client.send(typed); });
    ASSERT_TRUE(waitUntil([&] { return terminal->socket().receiveRing().full(); }));
    Bytes guest;
    // Each round empties the ring, which lets the terminal resume reading from the socket. The
    // result is not checked, since missing bytes make the comparison below fail.
    waitUntil([&] {
        for (unsigned short c; (c = terminal->RawTerminal::dataReceive()) != 0x1000;)
            guest.push_back(static_cast<uint8_t>(c));
        return guest.size() >= typed.size();
    });
    typist.join();
    EXPECT_EQ(guest, typed);
}

// The listening socket as /proc/net/tcp shows it: its local address in hex.
std::string listeningAddressOf(int port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    char portHex[8];
    // Port 8080 gives ":1F90", four upper-case digits as in the table, so the suffix is always
    // five characters long.
    std::snprintf(portHex, sizeof portHex, ":%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        // State 0A is a listening socket, which leaves out connections on the same port. The
        // header line has no such state and is passed over; the length test keeps the subtraction
        // from wrapping.
        if (state == "0A" && local.size() > 5 && local.substr(local.size() - 5) == portHex)
            return local.substr(0, local.size() - 5);
    }
    return "";
}

TEST(TerminalAddress, LoopbackUnlessWidenedAndBadTextsFallBackToIt) {
    struct Case {
        const char* address;
        const char* hex;
        const char* warning;
    };
    for (const Case& c :
         {Case{nullptr, "0100007F", ""}, Case{"0.0.0.0", "00000000", "warning: listening on 0.0.0.0"},
          Case{"localhost", "0100007F", "listen_address \"localhost\" is not an IPv4 address"}}) {
        loom::Params properties = quietProperties({{"quiet", "false"}});
        if (c.address) properties["listen_address"] = c.address;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        auto terminal = makeTerminal(properties);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(listeningAddressOf(terminal->socket().getPort()), c.hex);
        // Both streams are searched together, so either may carry the warning. An empty warning is
        // found in any text, which is why that case also demands an empty error stream.
        EXPECT_NE((out + err).find(c.warning), std::string::npos) << out << err;
        if (*c.warning == 0) {
            EXPECT_EQ(err, "");
        }
    }
}

TEST(TerminalClients, AClientClosingWithOutputPendingDoesNotEndTheProcess) {
    auto terminal = makeTerminal(quietProperties());
    {
        TerminalClient client(terminal->socket().getPort(), 4096);
        transmit(*terminal, std::string(16000, 'z'));
        // Only 10 of the 16000 bytes are read, so the connection closes with the rest outstanding.
        client.receive(10);
    }
    // Gives the terminal more to write after the close. On POSIX systems, writing to a connection
    // whose peer is gone raises SIGPIPE, which by default ends the process.
    transmit(*terminal, std::string(16000, 'y'));
    ASSERT_TRUE(waitUntil([&] { return !terminal->socket().isConnected(); }));
    TerminalClient next(terminal->socket().getPort());
    // How much of the output was lost with the first client is not fixed, so one byte is enough.
    EXPECT_FALSE(next.receive(1).empty());
}

// The simulation side outruns a slow client with flow control off, in
// bursts that overfill the ring by fewer bytes than the value period (251),
// so that every received byte is identified: every byte the client gets was
// written, in order, once; every byte written and not dropped arrives.
TEST(TerminalOverflow, DropsWhileSendingNeitherRepeatNorSkipBytes) {
    auto terminal = makeTerminal(quietProperties());
    TransmitRing& ring = terminal->socket().transmitRing();
    // The ring holds at most one byte less than its size.
    const uint32_t capacity = ring.size() - 1;
    TerminalClient client(terminal->socket().getPort(), 2048);
    ASSERT_TRUE(waitUntil([&] { return terminal->socket().isConnected(); }));

    // Entry i says whether written[i] was dropped. Both vectors belong to the producer until it is
    // joined; only the atomic flag is read meanwhile.
    std::vector<bool> dropped;
    Bytes written;
    std::atomic<bool> producing{true};
    std::thread producer([&] {
        const auto end = std::chrono::steady_clock::now() + milliseconds(800);
        while (std::chrono::steady_clock::now() < end) {
            // A burst ends at 200 drops, so a gap stays shorter than the period. If 200 bytes are
            // lost after value 10, the next is 211; a loss of 251 would show 11 again and go
            // unseen.
            for (int drops = 0; drops < 200;) {
                const auto value = static_cast<uint8_t>(written.size() % 251);
                dropped.push_back(false);
                // The oldest queued byte is the one written `capacity` pushes ago.
                if (ring.pushDroppingOldest(value)) {
                    // With a capacity of 4 and 10 bytes written, the ring holds bytes 6 to 9, so
                    // this push removes byte 10 - 4 = 6.
                    dropped[written.size() - capacity] = true;
                    ++drops;
                }
                written.push_back(value);
            }
            // Draining to below half delivers many bytes between two bursts, so their gaps cannot
            // join into one longer than the period.
            waitUntil([&] { return ring.used() < capacity / 2; });
        }
        producing = false;
    });
    Bytes received;
    while (producing) {
        const Bytes part = client.receive(4096, milliseconds(5));
        received.insert(received.end(), part.begin(), part.end());
    }
    producer.join();
    // The ring drains as the client reads; then the last bytes are on their way.
    ASSERT_TRUE(waitUntil([&] {
        const Bytes part = client.receive(4096, milliseconds(5));
        received.insert(received.end(), part.begin(), part.end());
        return ring.empty();
    })) << ring.used()
        << " bytes left in the ring";
    const Bytes rest = client.receiveUntilQuiet(milliseconds(500));
    received.insert(received.end(), rest.begin(), rest.end());

    std::size_t next = 0;
    // Walks through both sequences at once. With 5, 6, 7, 8 written and 5, 8 received, bytes 6 and
    // 7 find no match and must be marked as dropped.
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (next < received.size() && received[next] == written[i]) {
            ++next;
        } else {
            ASSERT_TRUE(dropped[i]) << "byte " << i << " neither arrived nor was dropped";
        }
    }
    // A repeated or foreign byte matches nothing that follows in order, so the walk stops there
    // and next stays short.
    EXPECT_EQ(next, received.size()) << "bytes arrived that were not written in this order";
    // Without a single drop the ring never overflowed and the checks above would prove nothing.
    EXPECT_GT(std::count(dropped.begin(), dropped.end(), true), 0);
}

}  // namespace
