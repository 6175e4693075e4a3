// The Ethernet controller's back-end of kind "pipe": frames travel both ways
// as messages over one TCP connection to a peer program. A receive thread
// queues the peer's frames for the simulation thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "net/pipe/pipe_messages.h"
#include "net/pipe/sock.h"
#include "net/pktif/pkt_interface.h"

// Thrown by Start when Init has made no socket.
class SocketNotOpenError {};

// Host and port of a pipe argument; the port as read, not yet checked.
struct PipeAddress {
    std::string host;
    uint32_t port;
};
// "host:port", "port", ":port" or "host:"; an empty host is 127.0.0.1 and
// an empty port 4152. The port is the decimal number at the start of its
// text (0 without digits, 0xFFFFFFFF beyond 32 bits).
PipeAddress parsePipeAddress(const std::string& argument);

class PktPipe : public PktInterface {
public:
    static constexpr uint32_t kQueueSlots = 128;
    static constexpr uint32_t kMinPort = 1024;
    static constexpr uint32_t kMaxPort = 65535;

    // `listener` and `messages` may be null.
    PktPipe(Listener* listener, MsgInterface* messages);
    // As Stop, then the waiting frames are freed.
    ~PktPipe() override;

    // The five settings change and send the set-up record only between
    // Start and Stop.
    void SetMACAddress(const uint8_t* address) override;
    void SetAddressFilter(bool ownAddressOnly) override;
    // Also drops every waiting frame.
    void SetRxEnable(bool enable) override;
    void SetAllMulticast(bool all) override;
    void SetMulticastTable(const uint8_t* table) override;
    // Parses the peer's address and makes the socket; false for a port
    // outside kMinPort to kMaxPort.
    bool Init(const char* argument, bool promiscuous) override;
    void Reset() override { SetRxEnable(false); }
    // Connects and starts the receive thread; false when the connection
    // fails. SocketNotOpenError before Init.
    bool Start() override;
    // Ends the receive thread when one was started, then closes the socket;
    // later sends write nothing.
    void Stop() override;
    // True whatever the socket reports.
    bool Send(const uint8_t* data, uint32_t length) override;
    bool RxPending() override;
    uint32_t RxSize() override;
    RxPacket* RxGet() override;
    void RxFree(RxPacket* packet) override;

    const ClientSock* pipeSocket() const { return pipeSocket_.get(); }
    const ClientSetup* setup() const { return setup_.get(); }
    bool running() const { return running_.load(); }

private:
    // The receive thread.
    void ReceiveLoop();
    void Enqueue(const uint8_t* frame, uint32_t length, uint16_t status);
    void sendSetup();
    void report(int32_t severity, const std::string& text);

    Listener* listener_;
    MsgInterface* messages_;
    std::unique_ptr<ClientSetup> setup_;
    std::array<RxPacket*, kQueueSlots> rxQueue_{};
    std::atomic<uint32_t> readIndex_{0};
    std::atomic<uint32_t> writeIndex_{0};
    uint16_t port_ = 0;
    std::unique_ptr<ClientSock> pipeSocket_;
    std::atomic<bool> running_{false};
    std::thread receiveThread_;
};
