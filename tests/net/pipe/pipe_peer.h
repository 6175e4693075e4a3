// The peer program of a packet pipe, inside the test: a listener on
// 127.0.0.1 that accepts one connection and speaks the wire format.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace pipe_test {

using Bytes = std::vector<uint8_t>;

class PipePeer {
public:
    // Listens on a free port of 127.0.0.1.
    PipePeer();
    ~PipePeer();

    uint16_t port() const { return port_; }
    // Waits for the client; false after `milliseconds` of the process's time.
    bool accept(int milliseconds = 5000);
    void sendRaw(const Bytes& bytes);
    void sendMessage(uint8_t type, const Bytes& payload);
    void sendWelcome();
    void sendData(uint16_t status, const Bytes& frame);
    // The next whole message, header included; nullopt when none comes in
    // `milliseconds` of the process's time or the connection ended.
    std::optional<Bytes> readMessage(int milliseconds = 5000);
    // Closes the accepted connection.
    void closeConnection();

private:
    bool readExactly(uint8_t* into, std::size_t count, int milliseconds);

    int listener_ = -1;
    int connection_ = -1;
    uint16_t port_ = 0;
};

// A frame of `length` bytes whose content follows from `seed`.
Bytes frameOf(uint32_t length, uint8_t seed);

}  // namespace pipe_test
