/*
 * Greets a newly accepted client on the listener thread. In telnet mode onConnect() sends the five
 * option commands one at a time and gives the client up to two seconds to answer each, so a silent
 * client can hold the thread for about ten seconds, in which no data moves.
 */
#include "hostio/terminal/telnet_io.h"

#include <sys/socket.h>

#include <cstdint>

#include "hostio/terminal/raw_terminal.h"

namespace {

constexpr uint8_t kIac = 0xFF;
constexpr uint8_t kDo = 0xFD;
constexpr uint8_t kWill = 0xFB;
constexpr uint8_t kBinary = 0x00;
constexpr uint8_t kEcho = 0x01;
constexpr uint8_t kSuppressGoAhead = 0x03;

constexpr uint8_t kNegotiation[][3] = {
    {kIac, kDo, kSuppressGoAhead}, {kIac, kWill, kSuppressGoAhead},
    {kIac, kDo, kBinary},          {kIac, kWill, kBinary},
    {kIac, kWill, kEcho},
};

constexpr int kAnswerWaitMs = 2000;

}  // namespace

void TelnetIO::discardAnswer(int client) {
    if (!io_.waitReadable(client, kAnswerWaitMs)) return;
    // Three bytes, the length of one option command; what the client sends beyond them stays in
    // the socket and is later received as data.
    uint8_t ignored[sizeof kNegotiation[0]];
    recv(client, ignored, sizeof ignored, 0);
}

TelnetIO::TelnetIO(SocketIO& io, RawTerminal& terminal) : io_(io), terminal_(terminal) {
    io_.setEventHandler(this);
}

TelnetIO::~TelnetIO() {
    io_.setEventHandler(nullptr);
}

void TelnetIO::onConnect(int clientSocket) {
    if (telnet_) {
        for (const auto& command : kNegotiation) {
            if (io_.stopping()) break;
            // A failed or partial send skips the wait, so a lost client does not cost two seconds
            // per command.
            if (send(clientSocket, command, sizeof command, MSG_NOSIGNAL) == sizeof command)
                discardAnswer(clientSocket);
        }
    }
    terminal_.setCTSFlowControl(true);
}
