// A peer of the Opal debug server for the socket benchmarks: the program
// started with its server, a client socket that writes requests with the
// WordJSON writer and reads answers with the reader, and a loopback echo
// server that sends every message's words back.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace zrkbench {

// The program started with "--debug-server=0" and the given options; the
// constructor returns once it printed the port it listens on. Ended with
// SIGTERM by the destructor.
class OpalProgram {
public:
    OpalProgram(const std::string& path, const std::vector<std::string>& options);
    OpalProgram(const OpalProgram&) = delete;
    OpalProgram& operator=(const OpalProgram&) = delete;
    ~OpalProgram();

    uint16_t port() const { return port_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    uint16_t port_ = 0;
    std::thread drain_;  // reads the program's output on, so that it never blocks
};

// Sends every byte it receives back unchanged, on one connection.
class LoopbackEcho {
public:
    LoopbackEcho();
    LoopbackEcho(const LoopbackEcho&) = delete;
    LoopbackEcho& operator=(const LoopbackEcho&) = delete;
    ~LoopbackEcho();

    uint16_t port() const { return port_; }

private:
    void serve();

    int listener_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
};

// A blocking TCP connection that sends and receives whole messages.
class OpalSocket {
public:
    explicit OpalSocket(uint16_t port);
    OpalSocket(const OpalSocket&) = delete;
    OpalSocket& operator=(const OpalSocket&) = delete;
    ~OpalSocket();

    void send(const uint64_t* words, size_t count);
    // The next message; its words stay valid until the next receive.
    const uint64_t* receive();
    // Waits, reading nothing, until bytes have come (or the peer has gone)
    // and no more have come for `still`: the peer has sent what this
    // connection holds and keeps the rest.
    void awaitStill(std::chrono::milliseconds still);

private:
    void fill(size_t bytes);

    int fd_ = -1;
    std::vector<uint64_t> buffer_;
    size_t begin_ = 0;  // bytes already taken from buffer_
    size_t end_ = 0;    // bytes received into buffer_
};

// Writes the whole range; false when the peer is gone.
bool writeAll(int fd, const void* data, size_t size);

}  // namespace zrkbench
