/*
 * Keeps a table from IPv4 address to MAC and speaks ARP for the stack. input() learns from
 * incoming packets and answers requests; resolve() reads the same table for outgoing packets and
 * broadcasts a request when the address is missing. The answer arrives later through input(), so a
 * repeated resolve() can then succeed.
 */
#include "net/usernet/arp.h"

#include <utility>

#include "net/usernet/protocol_stack.h"

namespace UserNetProxy {

namespace {

constexpr uint16_t kHardwareEthernet = 1;
constexpr uint8_t kHardwareBytes = 6;
constexpr uint8_t kProtocolBytes = 4;

}  // namespace

void ARP::input(packet_reader& packet) {
    stack_.world.dump(packet.data(), static_cast<uint32_t>(packet.remaining()), "arpin");
    const uint16_t hardware = packet.read_u16();
    const uint16_t protocol = packet.read_u16();
    const uint8_t hardwareLength = packet.read_u8();
    const uint8_t protocolLength = packet.read_u8();
    if (hardware != kHardwareEthernet || hardwareLength != kHardwareBytes ||
        protocol != Ethernet::kTypeIPv4 || protocolLength != kProtocolBytes)
        return;
    const uint16_t operation = packet.read_u16();
    const mac_address senderMac = packet.read_mac();
    const ipv4_address sender = packet.read_address();
    // The target MAC is skipped; in a request it is what the sender is asking for.
    packet.skip(6);
    const ipv4_address target = packet.read_address();

    // Learning comes before the operation test, so replies to send_request() fill the table too.
    learn(sender, senderMac);
    if (operation != kRequest) return;
    const auto kind = stack_.ipv4.classify(target);
    // Requests for guest addresses get no answer, so the stack never claims an address that a
    // guest may hold. Outside addresses are claimed, which brings the traffic for them to the
    // stack.
    if (kind == address_plan::kOutside || kind == address_plan::kStackAddress)
        send_packet(kReply, target, senderMac, sender);
}

void ARP::learn(ipv4_address address, const mac_address& mac) {
    const uint32_t key = to_host(address);
    const auto known = table_.find(key);
    if (known != table_.end()) {
        known->second = mac;
    } else if (table_.size() < kMaxEntries) {
        table_.emplace(key, mac);
    }
}

void ARP::send_packet(uint16_t operation, ipv4_address sender, const mac_address& target_mac,
                      ipv4_address target) {
    packet_buffer packet;
    packet.put_u16(kHardwareEthernet);
    packet.put_u16(Ethernet::kTypeIPv4);
    packet.put_u8(kHardwareBytes);
    packet.put_u8(kProtocolBytes);
    packet.put_u16(operation);
    packet.put_mac(stack_.ethernet.own_mac());
    packet.put_address(sender);
    packet.put_mac(target_mac);
    packet.put_address(target);
    stack_.world.dump(packet.data(), static_cast<uint32_t>(packet.size()), "arpout");
    stack_.ethernet.output(stack_.ethernet.own_mac(), target_mac, Ethernet::kTypeARP, std::move(packet));
}

void ARP::send_request(ipv4_address sender, ipv4_address target) {
    // The broadcast MAC serves as both the ARP target field and the Ethernet destination.
    send_packet(kRequest, sender, kBroadcastMac, target);
}

std::optional<mac_address> ARP::resolve(ipv4_address source, ipv4_address destination) {
    // Tested first, so that no ARP request goes out for a broadcast address.
    if (stack_.ipv4.classify(destination) == address_plan::kBroadcast) return kBroadcastMac;
    const std::optional<mac_address> mac = lookup(destination);
    if (!mac) send_request(source, destination);
    return mac;
}

std::optional<mac_address> ARP::lookup(ipv4_address address) const {
    const auto found = table_.find(to_host(address));
    if (found == table_.end()) return std::nullopt;
    return found->second;
}

}  // namespace UserNetProxy
