// What a terminal's client sends, through the real socket path: a client
// on loopback sends the input (its first byte chooses telnet or raw mode)
// and closes its side; the terminal's socket side accepts it, negotiates,
// and moves what arrives into the receive ring, which is taken as the guest
// would. What the guest gets is the input after at most the 15 bytes read
// as the client's negotiation answers, unchanged.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "hostio/terminal/raw_terminal.h"
#include "hostio/terminal/telnet_io.h"
#include "tests/support/fuzz_input.h"

namespace {

using zrk_fuzz::require;

// The five answers, at most three bytes each.
constexpr size_t kAnswerBytes = 15;

// A loopback client of `port` that has sent `bytes` and closed its sending
// side. The fuzzer's timer signal may cut a call short: it is repeated.
int sendingClient(int port, const std::vector<uint8_t>& bytes) {
    const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    int connected = connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
    if (connected != 0 && errno == EINTR) {
        // The connection goes on; it is there once the socket is writable.
        pollfd writable{client, POLLOUT, 0};
        while (poll(&writable, 1, -1) < 0 && errno == EINTR) {
        }
        int error = 0;
        socklen_t length = sizeof error;
        connected = getsockopt(client, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0 ? 0 : -1;
    }
    require(connected == 0);
    for (size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = send(client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        require(n > 0 || errno == EINTR);
        if (n > 0) sent += static_cast<size_t>(n);
    }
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
