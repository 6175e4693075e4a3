// The frame layer of the user-mode stack: frames from the guest addressed
// to the stack's one MAC address (or broadcast) go to IPv4 or ARP; frames
// to the guest are built unpadded.
#pragma once

#include <cstdint>

#include "net/usernet/packet.h"

namespace UserNetProxy {

struct protocol_stack;

class Ethernet {
public:
    static constexpr int32_t kDefaultMtu = 1500;
    static constexpr uint16_t kTypeIPv4 = 0x0800;
    static constexpr uint16_t kTypeARP = 0x0806;
    static constexpr uint32_t kHeaderBytes = 14;

    explicit Ethernet(protocol_stack& stack) : stack_(stack) {}

    // One frame from the guest; a malformed packet at any layer ends its
    // processing here.
    void input(packet_reader frame);
    // The header goes in front of the payload, in its buffer.
    void output(const mac_address& source, const mac_address& destination, uint16_t ether_type,
                packet_buffer payload);

    int32_t mtu() const { return mtu_; }
    void set_mtu(int32_t mtu) { mtu_ = mtu; }
    const mac_address& own_mac() const { return ownMac_; }
    void set_own_mac(const mac_address& mac) { ownMac_ = mac; }

private:
    protocol_stack& stack_;
    int32_t mtu_ = kDefaultMtu;
    mac_address ownMac_{};
};

}  // namespace UserNetProxy
