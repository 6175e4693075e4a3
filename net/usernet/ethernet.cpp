#include "net/usernet/ethernet.h"

#include "net/usernet/protocol_stack.h"

namespace UserNetProxy {

void Ethernet::input(packet_reader frame) {
    stack_.world.dump(frame.data(), static_cast<uint32_t>(frame.remaining()), "etherin");
    try {
        const mac_address destination = frame.read_mac();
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
                      const packet_buffer& payload) {
    packet_buffer frame;
    frame.put_mac(destination);
    frame.put_mac(source);
    frame.put_u16(ether_type);
    frame.put_bytes(payload.data(), payload.size());
    const auto length = static_cast<uint32_t>(frame.size());
    stack_.world.dump(frame.data(), length, "etherout");
    stack_.world.send_frame(frame.data(), length);
}

}  // namespace UserNetProxy
