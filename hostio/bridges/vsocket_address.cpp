/*
 * Converts between the guest's form of an address, raw bytes with a host-order port, and the
 * host's sockaddr structures, and confines addresses to loopback. buildSocketAddress makes IPv4 or
 * IPv6 from the byte count, and loopbackAddress builds on it. confineToLoopback uses both checks
 * here, isUnspecified and isLoopback, to replace, accept or refuse an address.
 * deliverSocketAddress goes the other way, from host to guest.
 */
#include "hostio/bridges/vsocket_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace KPX {

namespace {

// sockaddr_storage is large and aligned enough for either family; the caller must pick the view
// that fits ss_family.
sockaddr_in& asIPv4(sockaddr_storage& storage) {
    return *reinterpret_cast<sockaddr_in*>(&storage);
}

sockaddr_in6& asIPv6(sockaddr_storage& storage) {
    return *reinterpret_cast<sockaddr_in6*>(&storage);
}

const sockaddr_in& asIPv4(const sockaddr_storage& storage) {
    return *reinterpret_cast<const sockaddr_in*>(&storage);
}

const sockaddr_in6& asIPv6(const sockaddr_storage& storage) {
    return *reinterpret_cast<const sockaddr_in6*>(&storage);
}

// Any family but AF_INET is read as IPv6, so the address must already have been built.
bool isLoopback(const SocketAddress& address) {
    if (address.family() == AF_INET) return (ntohl(asIPv4(address.storage).sin_addr.s_addr) >> 24) == 127;
    const in6_addr& bytes = asIPv6(address.storage).sin6_addr;
    return IN6_IS_ADDR_LOOPBACK(&bytes) || (IN6_IS_ADDR_V4MAPPED(&bytes) && bytes.s6_addr[12] == 127);
}

}  // namespace

bool buildSocketAddress(const uint8_t* bytes, uint32_t length, uint16_t port, SocketAddress& address) {
    // Cleared first, so an unsupported length leaves an empty address with length 0 and nothing of
    // the earlier one.
    address = SocketAddress{};
    if (length == 4) {
        sockaddr_in& ipv4 = asIPv4(address.storage);
        ipv4.sin_family = AF_INET;
        ipv4.sin_port = htons(port);
        std::memcpy(&ipv4.sin_addr, bytes, 4);
        address.length = sizeof(sockaddr_in);
        return true;
    }
    if (length == 16) {
        sockaddr_in6& ipv6 = asIPv6(address.storage);
        ipv6.sin6_family = AF_INET6;
        ipv6.sin6_port = htons(port);
        std::memcpy(&ipv6.sin6_addr, bytes, 16);
        address.length = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

SocketAddress loopbackAddress(int family) {
    SocketAddress address;
    if (family == AF_INET) {
        // Put in network order, because buildSocketAddress copies the bytes as they are.
        const uint32_t loopback = htonl(INADDR_LOOPBACK);
        buildSocketAddress(reinterpret_cast<const uint8_t*>(&loopback), 4, 0, address);
    } else {
        buildSocketAddress(in6addr_loopback.s6_addr, 16, 0, address);
    }
    return address;
}

bool isUnspecified(const SocketAddress& address) {
    if (address.family() == AF_INET) return asIPv4(address.storage).sin_addr.s_addr == htonl(INADDR_ANY);
    const in6_addr& bytes = asIPv6(address.storage).sin6_addr;
    return IN6_IS_ADDR_UNSPECIFIED(&bytes);
}

bool confineToLoopback(SocketAddress& address) {
    if (isUnspecified(address)) {
        // Saved before the address is replaced, and kept in network order, so it goes back without
        // conversion.
        const uint16_t port = address.family() == AF_INET ? asIPv4(address.storage).sin_port
                                                          : asIPv6(address.storage).sin6_port;
        address = loopbackAddress(address.family());
        if (address.family() == AF_INET)
            asIPv4(address.storage).sin_port = port;
        else
            asIPv6(address.storage).sin6_port = port;
        return true;
    }
    return isLoopback(address);
}

void deliverSocketAddress(const sockaddr_storage& address, AddressSink& sink) {
    const void* bytes = nullptr;
    uint32_t size = 0;
    uint16_t networkPort = 0;
    if (address.ss_family == AF_INET) {
        bytes = &asIPv4(address).sin_addr;
        size = 4;
        networkPort = asIPv4(address).sin_port;
    } else if (address.ss_family == AF_INET6) {
        bytes = &asIPv6(address).sin6_addr;
        size = 16;
        networkPort = asIPv6(address).sin6_port;
    } else {
        return;
    }
    // Stored before the capacity check, so the port arrives even when the bytes do not fit.
    if (sink.port != nullptr) *sink.port = ntohs(networkPort);
    // On this path the capacity and the delivered flag stay as the caller set them.
    if (sink.buffer == nullptr || sink.capacity == nullptr || *sink.capacity < size) return;
    std::memcpy(sink.buffer, bytes, size);
    *sink.capacity = size;
    sink.delivered = true;
}

}  // namespace KPX
