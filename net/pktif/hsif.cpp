/*
 * Passes the controller's packet calls on to the one back-end it owns or, in loopback mode, serves
 * them from a ring of copied frames. Settings go to the back-end in both modes, while sending and
 * the Rx calls test loopback_ at each call. A frame taken with RxGet must therefore go back
 * through RxFree before the mode changes, since the mode decides how it is freed.
 */
#include "net/pktif/hsif.h"

#include <cstring>

#include "net/pipe/pkt_pipe.h"
#include "net/pktif/pkt_none.h"
#include "net/smsc/smsc.h"
#include "net/vep/pkt_virtual_ethernet.h"

// Only the first colon splits: "pipe:a:b" gives kind "pipe" and argument "a:b", and "none" gives
// "none" twice.
BackendChoice parseBackendChoice(const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return {text, text};
    return {text.substr(0, colon), text.substr(colon + 1)};
}

// The back-end before Open carries no traffic, so that no call meets none.
HSIF::HSIF(SMSC* controller) : controller_(controller), backend_(std::make_unique<PktNone>()) {}

// The queue holds raw pointers, so frames still waiting would leak without this call.
HSIF::~HSIF() {
    dropLoopbackQueue();
}

void HSIF::Open(const std::string& kind, const std::string& argument, bool promiscuous) {
    messages_ = std::make_unique<MsgInterface>();
    isVirtualEthernet_ = false;
    std::unique_ptr<PktInterface> opened;
    if (kind == "none") {
        opened = std::make_unique<PktNone>();
    } else if (kind == "vep" && controller_ != nullptr) {
        opened = std::make_unique<PktVirtualEthernet>(controller_, messages_.get());
        isVirtualEthernet_ = true;
    } else if (kind == "pipe") {
        opened = std::make_unique<PktPipe>(controller_, messages_.get());
    }
    const char* failure = nullptr;
    // `opened` is null for an unknown kind and for "vep" without a controller; testing it first
    // keeps Init from being called on null. Start runs only after Init has succeeded.
    if (!opened || !opened->Init(argument.c_str(), promiscuous)) {
        failure = "Unable to initialise packet interface";
    } else if (!opened->Start()) {
        failure = "Unable to start packet interface";
    }
    if (failure != nullptr) {
        report(failure);
        opened = std::make_unique<PktNone>();
        isVirtualEthernet_ = false;
    }
    backend_ = std::move(opened);
}

void HSIF::adoptBackend(std::unique_ptr<PktInterface> backend, bool virtualEthernet) {
    backend_ = std::move(backend);
    isVirtualEthernet_ = virtualEthernet;
}

void HSIF::SetRxEnable(bool enable) {
    savedRxEnable_ = enable;
    backend_->SetRxEnable(enable);
}

// Clearing savedRxEnable_ keeps a later exit from loopback mode from turning reception back on.
// Frames left in the loopback queue are out of reach until SetLoopback changes the mode, which
// drops them.
void HSIF::Reset() {
    savedRxEnable_ = false;
    loopback_ = false;
    backend_->Reset();
}

bool HSIF::Send(const uint8_t* data, uint32_t length) {
    if (!loopback_) return backend_->Send(data, length);
    // With readIndex_ 0 and writeIndex_ 127, next wraps to 0 and the frame is refused; storing it
    // would make the indexes equal, which means empty.
    const uint32_t next = (writeIndex_ + 1) % kLoopbackSlots;
    if (next == readIndex_) return true;  // 127 frames waiting: dropped
    auto* packet = new RxPacket;
    packet->length = length;
    packet->data = new uint8_t[length];
    std::memcpy(packet->data, data, length);
    loopbackQueue_[writeIndex_] = packet;
    writeIndex_ = next;
    // The controller hears of the frame as it hears of one a back-end
    // received, or nothing would drain the queue.
    if (controller_ != nullptr) controller_->PacketsWaiting(backend_.get());
    return true;
}

bool HSIF::RxPending() {
    return loopback_ ? !loopbackEmpty() : backend_->RxPending();
}

uint32_t HSIF::RxSize() {
    if (!loopback_) return backend_->RxSize();
    return loopbackEmpty() ? 0 : loopbackQueue_[readIndex_]->length;
}

RxPacket* HSIF::RxGet() {
    if (!loopback_) return backend_->RxGet();
    if (loopbackEmpty()) return nullptr;
    RxPacket* packet = loopbackQueue_[readIndex_];
    loopbackQueue_[readIndex_] = nullptr;
    readIndex_ = (readIndex_ + 1) % kLoopbackSlots;
    return packet;
}

void HSIF::RxFree(RxPacket* packet) {
    if (!loopback_) {
        backend_->RxFree(packet);
    } else if (packet != nullptr) {
        // RxGet returns null on an empty queue, and freeRxPacket reads the record, so null has to
        // stop here.
        freeRxPacket(packet);
    }
}

void HSIF::SetLoopback(bool on) {
    // Without this return, setting the current mode again would drop the waiting frames.
    if (on == loopback_) return;
    loopback_ = on;
    // Comes before the drain below, so that a back-end which honours it adds no frames while the
    // loop empties it.
    if (on) backend_->SetRxEnable(false);
    dropLoopbackQueue();
    while (backend_->RxPending()) backend_->RxFree(backend_->RxGet());
    if (!on) backend_->SetRxEnable(savedRxEnable_);
}

void HSIF::dropLoopbackQueue() {
    while (!loopbackEmpty()) {
        freeRxPacket(loopbackQueue_[readIndex_]);
        loopbackQueue_[readIndex_] = nullptr;
        readIndex_ = (readIndex_ + 1) % kLoopbackSlots;
    }
}

void HSIF::report(const char* text) {
    if (controller_ != nullptr) controller_->diagnostic("%s", text);
}
