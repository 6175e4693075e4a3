/*
 * Joins the controller's packet interface to its Ethernet port: Send() passes a frame straight to
 * the bridge, while Receive() holds an incoming one in pending_ just long enough for the listener
 * to fetch it.
 */
#include "net/vep/pkt_virtual_ethernet.h"

#include <cstring>

#include "framework/connect/behaviour_binding.h"
#include "net/vep/virtual_ethernet.h"

PktVirtualEthernet::PktVirtualEthernet(Listener* listener, MsgInterface*)
    : listener_(listener), port_(listener->GetVirtualEthernetPort()) {
    loom::bindBehaviour<&PktVirtualEthernet::Receive>(port_.connector.sendToMaster, this);
}

PktVirtualEthernet::~PktVirtualEthernet() {
    // The binding is named by function and object, so this removes the one the constructor made;
    // left behind, it would call a destroyed object.
    port_.connector.sendToMaster.removeBehaviourBinding(
        decltype(port_.connector.sendToMaster)::binding<&PktVirtualEthernet::Receive>(this));
}

void PktVirtualEthernet::SetMACAddress(const uint8_t* address) {
    std::memcpy(macAddress_, address, sizeof macAddress_);
}

bool PktVirtualEthernet::Send(const uint8_t* data, uint32_t length) {
    // The bridge only reads the bytes.
    EthernetFrame frame(const_cast<uint8_t*>(data), static_cast<int32_t>(length));
    port_.connector.sendToSlave(&frame);
    return true;
}

uint32_t PktVirtualEthernet::RxSize() {
    return pending_ != nullptr ? static_cast<uint32_t>(pending_->length) : 0;
}

RxPacket* PktVirtualEthernet::RxGet() {
    if (pending_ == nullptr) return nullptr;
    // The one current_ is filled again by each call, so a packet must not be kept beyond the
    // delivery.
    current_.length = static_cast<uint32_t>(pending_->length);
    current_.data = pending_->data;
    current_.status = 0;
    return &current_;
}

void PktVirtualEthernet::Receive(EthernetFrame* frame) {
    pending_ = frame;
    listener_->PacketsWaiting(this);
    pending_ = nullptr;
}
