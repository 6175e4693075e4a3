/*
 * Takes the Ethernet header off guest frames and passes the rest to IPv4 or ARP by its type field,
 * and puts a header on payloads bound for the guest.
 */
#include "net/usernet/ethernet.h"

#include <cstring>

#include "net/usernet/protocol_stack.h"

namespace UserNetProxy {

void Ethernet::input(packet_reader frame) {
    stack_.world.dump(frame.data(), static_cast<uint32_t>(frame.remaining()), "etherin");
    try {
        const mac_address destination = frame.read_mac();
        // The sender's address is passed over, as the upper layers receive only the reader behind
        // the header.
        frame.skip(6);
        const uint16_t type = frame.read_u16();
        if (destination != ownMac_ && destination != kBroadcastMac) return;
        if (type == kTypeIPv4) {
            stack_.ipv4.input(frame);
        } else if (type == kTypeARP) {
            stack_.arp.input(frame);
        }
    } catch (const DecodingFailure&) {
    }
}

void Ethernet::output(const mac_address& source, const mac_address& destination, uint16_t ether_type,
                      packet_buffer payload) {
    // The 14 bytes are the destination at 0, the source at 6 and the type at 12.
    uint8_t* header = payload.prepend(kHeaderBytes);
    std::memcpy(header, destination.data(), destination.size());
    std::memcpy(header + 6, source.data(), source.size());
    store_u16(header + 12, ether_type);
    const auto length = static_cast<uint32_t>(payload.size());
    stack_.world.dump(payload.data(), length, "etherout");
    stack_.world.send_frame(payload.data(), length);
}

}  // namespace UserNetProxy
