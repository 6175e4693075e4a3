// The packet back-end holder of the Ethernet controller: chooses, owns and
// fronts the one back-end, and serves the controller's loopback mode from a
// queue of its own.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "net/pktif/pkt_interface.h"

class SMSC;

// The back-end a GLINTRUN_SMSC_INTERFACE value names: the text before the
// first ':' and the text after it; without ':' the whole text is both.
struct BackendChoice {
    std::string kind;
    std::string argument;
};
BackendChoice parseBackendChoice(const std::string& text);

class HSIF {
public:
    // Slots of the loopback queue; one stays free, so it holds 127 frames.
    static constexpr uint32_t kLoopbackSlots = 128;

    // `controller` may be null: back-ends then get no listener and failures
    // are not reported.
    explicit HSIF(SMSC* controller);
    virtual ~HSIF();

    // Creates, initialises and starts the back-end of `kind` ("none", "vep",
    // "pipe"); on any failure, including an unknown kind, an uninitialised
    // PktNone takes its place.
    void Open(const std::string& kind, const std::string& argument, bool promiscuous);
    // Puts `backend` in place of the current one, uninitialised and not
    // started; `virtualEthernet` as the flag Open would set. For tests.
    void adoptBackend(std::unique_ptr<PktInterface> backend, bool virtualEthernet);

    void SetMACAddress(const uint8_t* address) { backend_->SetMACAddress(address); }
    void SetAddressFilter(bool ownAddressOnly) { backend_->SetAddressFilter(ownAddressOnly); }
    void SetAllMulticast(bool all) { backend_->SetAllMulticast(all); }
    void SetMulticastTable(const uint8_t* table) { backend_->SetMulticastTable(table); }
    void Stop() { backend_->Stop(); }
    // Remembered for leaving loopback mode, and passed on in every mode.
    void SetRxEnable(bool enable);
    // The controller's full-duplex bit: no effect.
    void SetFullDuplex(bool) {}
    // Leaves loopback mode without draining and resets the back-end; the
    // loopback queue keeps its frames.
    void Reset();
    // In loopback mode the frame is copied into the loopback queue (dropped
    // when it is full) and the controller is told of it as of a received
    // frame; the result is then true.
    bool Send(const uint8_t* data, uint32_t length);
    bool RxPending();
    uint32_t RxSize();
    RxPacket* RxGet();
    void RxFree(RxPacket* packet);
    // A change of mode drops every frame waiting here and in the back-end;
    // entering turns the back-end's reception off, leaving restores it.
    void SetLoopback(bool on);

    bool isVirtualEthernet() const { return isVirtualEthernet_; }
    bool loopback() const { return loopback_; }
    PktInterface& backend() { return *backend_; }

private:
    bool loopbackEmpty() const { return readIndex_ == writeIndex_; }
    void dropLoopbackQueue();
    void report(const char* text);

    SMSC* controller_;
    // The sink outlives the back-end that was given it.
    std::unique_ptr<MsgInterface> messages_;
    std::unique_ptr<PktInterface> backend_;
    bool savedRxEnable_ = false;
    bool loopback_ = false;
    std::array<RxPacket*, kLoopbackSlots> loopbackQueue_{};
    uint32_t readIndex_ = 0;
    uint32_t writeIndex_ = 0;
    bool isVirtualEthernet_ = false;
};
