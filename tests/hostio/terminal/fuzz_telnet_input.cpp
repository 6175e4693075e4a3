// What a terminal's client sends, through the real socket path: a client
// on loopback sends the input (its first byte chooses telnet or raw mode)
// and closes its side; the terminal's socket side accepts it, negotiates,
// and moves what arrives into the receive ring, which is taken as the guest
// would. What the guest gets is the input after at most the 15 bytes read
// as the client's negotiation answers, unchanged.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "hostio/terminal/raw_terminal.h"
#include "hostio/terminal/telnet_io.h"
#include "tests/support/fuzz_input.h"
#include "tests/support/fuzz_network.h"

namespace {

using zrk_fuzz::require;

// The five answers, at most three bytes each.
constexpr size_t kAnswerBytes = 15;

// A loopback client of `port` that has sent `bytes` and closed its sending side.
int sendingClient(int port, const std::vector<uint8_t>& bytes) {
    const zrk_fuzz::TimerSignalHeld held;
    const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    require(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    require(send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size()));
    shutdown(client, SHUT_WR);
    return client;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zrk_fuzz::FuzzInput in(data, size);
    const bool telnetMode = (in.byte() & 1) != 0;
    const std::vector<uint8_t> sent = in.rest();
    static RawTerminal terminal("fuzz:term", nullptr);
    SocketIO io("fuzz:term", RawTerminal::kRingBytes);
    io.setQuiet(true);
    TelnetIO telnet(io, terminal);
    telnet.setTelnet(telnetMode);
    require(io.openListener(0) == SocketIO::kListening);
    const int client = sendingClient(io.getPort(), sent);
    io.acceptWait();
    require(io.isConnected());
    // Stopping now only keeps the wait for a next client from lasting a
    // second once this one has closed.
    io.stop();
    std::vector<uint8_t> guest;
    std::vector<uint8_t> piece(RawTerminal::kRingBytes);
    while (io.isConnected()) {
        io.poll();
        const uint32_t got = io.receiveRing().read(piece.data(), static_cast<uint32_t>(piece.size()));
        guest.insert(guest.end(), piece.begin(), piece.begin() + got);
    }
    close(client);
    const size_t skipped = sent.size() - guest.size();
    require(guest.size() <= sent.size() && skipped <= (telnetMode ? kAnswerBytes : 0));
    require(std::equal(guest.begin(), guest.end(), sent.begin() + static_cast<std::ptrdiff_t>(skipped)));
    return 0;
}
