// Host socket addresses of the socket bridge: built from the guest's address
// bytes (network order) and port (host order), delivered back the same way,
// and kept on the loopback interface while guests may not bind elsewhere.
#pragma once

#include <sys/socket.h>

#include <cstdint>

namespace KPX {

struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;

    int family() const { return storage.ss_family; }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

// IPv4 from 4 bytes, IPv6 from 16; false for any other length.
bool buildSocketAddress(const uint8_t* bytes, uint32_t length, uint16_t port, SocketAddress& address);

// The loopback address of `family` (AF_INET or AF_INET6) with port 0.
SocketAddress loopbackAddress(int family);

// An unspecified address becomes the loopback address of its family (port
// kept); false for any other address that is not a loopback address.
bool confineToLoopback(SocketAddress& address);

// Whether the address is the unspecified address of its family.
bool isUnspecified(const SocketAddress& address);

// Where an operation delivers an address.
struct AddressSink {
    uint8_t* buffer = nullptr;
    uint32_t* capacity = nullptr;  // in: the buffer's capacity; out: the bytes delivered
    uint16_t* port = nullptr;
    bool delivered = false;  // out: the bytes went to the buffer
};

// When the buffer and capacity are both given and the capacity holds the
// address (4 bytes IPv4, 16 IPv6), copies the address bytes and stores
// their count as the capacity; the port (host order) goes to the sink when
// it takes one, even when the bytes did not fit. Other families deliver
// nothing.
void deliverSocketAddress(const sockaddr_storage& address, AddressSink& sink);

}  // namespace KPX
