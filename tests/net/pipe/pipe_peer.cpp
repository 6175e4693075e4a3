/*
 * Plays the far end of a packet pipe over one loopback TCP connection. The constructor already
 * listens, so a client can be given the port at once, but accept must succeed before anything is
 * sent or read. Whole messages go out through sendMessage, which puts 0x53, the type and the
 * payload size, low byte first, in front of the payload. Reading goes the other way: four header
 * bytes first, then as many bytes as they announce.
 */
#include "tests/net/pipe/pipe_peer.h"
#include "tests/support/process_clock.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pipe_test {

PipePeer::PipePeer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0 in the bind lets the system pick a free port, which getsockname then reads back. If a
    // step fails, port_ stays 0.
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        listen(listener_, 1) == 0 &&
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port_ = ntohs(address.sin_port);
    }
}

PipePeer::~PipePeer() {
    closeConnection();
    if (listener_ >= 0) close(listener_);
}

bool PipePeer::accept(int milliseconds) {
    if (!zrk_test::readableWithin(listener_, std::chrono::milliseconds(milliseconds))) return false;
    connection_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return connection_ >= 0;
}

void PipePeer::sendRaw(const Bytes& bytes) {
    (void)send(connection_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

void PipePeer::sendMessage(uint8_t type, const Bytes& payload) {
    Bytes message{0x53, type, static_cast<uint8_t>(payload.size()),
                  static_cast<uint8_t>(payload.size() >> 8)};
    message.insert(message.end(), payload.begin(), payload.end());
    sendRaw(message);
}

void PipePeer::sendWelcome() {
    sendMessage(2, Bytes{1, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0});
}

void PipePeer::sendData(uint16_t status, const Bytes& frame) {
    Bytes payload{static_cast<uint8_t>(status), static_cast<uint8_t>(status >> 8)};
    payload.insert(payload.end(), frame.begin(), frame.end());
    sendMessage(3, payload);
}

bool PipePeer::readExactly(uint8_t* into, std::size_t count, int milliseconds) {
    for (std::size_t have = 0; have < count;) {
        // The time limit starts anew for each piece received, so a message arriving in pieces may
        // take longer in total.
        if (!zrk_test::readableWithin(connection_, std::chrono::milliseconds(milliseconds))) return false;
        const ssize_t got = recv(connection_, into + have, count - have, 0);
        if (got <= 0) return false;
        have += static_cast<std::size_t>(got);
    }
    return true;
}

std::optional<Bytes> PipePeer::readMessage(int milliseconds) {
    Bytes message(4);
    if (!readExactly(message.data(), 4, milliseconds)) return std::nullopt;
    // Size bytes 62 and 0 give 4 + 62 = 66 bytes.
    message.resize(4 + (message[2] | message[3] << 8));
    if (!readExactly(message.data() + 4, message.size() - 4, milliseconds)) return std::nullopt;
    return message;
}

void PipePeer::closeConnection() {
    if (connection_ >= 0) close(connection_);
    connection_ = -1;
}

Bytes frameOf(uint32_t length, uint8_t seed) {
    Bytes frame(length);
    // The cast wraps at 256: seed 1 gives 1, 4, 7 and so on.
    for (uint32_t i = 0; i < length; ++i) frame[i] = static_cast<uint8_t>(seed + i * 3);
    return frame;
}

}  // namespace pipe_test
