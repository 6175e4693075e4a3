/*
 * Opens host listeners from the ports text and passes accepted connections on to the TCP layer.
 * Each entry is split at its first '=', and `parseSide` reads both halves, differing only in the
 * default address. An entry that fails is reported and skipped, so the others still open.
 * Addresses stay in host order while parsing, but the source of an accepted connection comes in
 * network order.
 */
#include "net/usernet/port_forward.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdlib>
#include <optional>

#include "net/usernet/protocol_stack.h"
#include "runtime/text/shown_text.h"

namespace {

constexpr uint32_t kLoopback = INADDR_LOOPBACK;
constexpr long kHighestPort = 65535;

struct ForwardSide {
    uint32_t address;  // host order
    uint32_t port;
};

// "[address:]port", split at the last ':'. Ports outside 1..65535 are
// refused like an address that does not parse.
std::optional<ForwardSide> parseSide(const std::string& side, uint32_t defaultAddress) {
    ForwardSide parsed{defaultAddress, 0};
    const std::size_t colon = side.rfind(':');
    std::string portText = side;
    if (colon != std::string::npos) {
        in_addr address{};
        // Only a dotted IPv4 address passes: a host name is refused, and so is the empty address
        // in ":80".
        if (inet_pton(AF_INET, side.substr(0, colon).c_str(), &address) != 1) return std::nullopt;
        parsed.address = ntohl(address.s_addr);
        portText = side.substr(colon + 1);
    }
    // Text without a leading number gives 0, and a number too large for long gives its limit; the
    // range check refuses both.
    const long port = std::strtol(portText.c_str(), nullptr, 10);
    if (port < 1 || port > kHighestPort) return std::nullopt;
    parsed.port = static_cast<uint32_t>(port);
    return parsed;
}

}  // namespace

std::string openPortForwards(const std::string& ports, uint32_t defaultGuest, UserNetWorld& world) {
    std::string actual;
    // Empty text opens nothing, and a comma at the end adds no entry. An empty entry between two
    // commas does reach the '=' check and is reported.
    for (std::size_t start = 0; start < ports.size();) {
        std::size_t comma = ports.find(',', start);
        if (comma == std::string::npos) comma = ports.size();
        const std::string entry = ports.substr(start, comma - start);
        start = comma + 1;

        const std::size_t equals = entry.find('=');
        if (equals == std::string::npos) {
            world.report(UserNetWorld::kWarning,
                         "Unable to find '=' in port specification " + glr::quoted(entry));
            continue;
        }
        const std::string hostSide = entry.substr(0, equals);
        const std::string guestSide = entry.substr(equals + 1);
        const auto host = parseSide(hostSide, kLoopback);
        if (!host) {
            world.report(UserNetWorld::kWarning,
                         "Unable to parse IP & Port specification " + glr::quoted(hostSide));
            continue;
        }
        const auto guest = parseSide(guestSide, defaultGuest);
        if (!guest) {
            world.report(UserNetWorld::kWarning,
                         "Unable to parse IP & Port specification " + glr::quoted(guestSide));
            continue;
        }
        const uint32_t bound = world.addTcpListener(host->address, host->port, guest->address, guest->port);
        // A result of 0 leaves the entry out of the returned text.
        if (bound == 0) continue;
        if (bound != host->port)
            world.report(UserNetWorld::kInformation,
                         "...binding to port " + std::to_string(bound) + " instead");
        if (!actual.empty()) actual += ',';
        // The port actually bound is listed, with the guest side as it was written: "8080=80"
        // bound to 8081 becomes "8081=80". The default guest address is not filled in.
        actual += std::to_string(bound) + "=" + guestSide;
    }
    return actual;
}

UserNetProxy::socket_callback_receiver* acceptForwarded(
    UserNetProxy::protocol_stack& stack, UserNetProxy::ipv4_address source, uint16_t sourcePort,
    const UserNetWorld::ForwardListener& listener, std::unique_ptr<UserNetProxy::host_tcp_socket> socket) {
    const UserNetProxy::ipv4_address remote = source == htonl(kLoopback) ? stack.ipv4.host_alias() : source;
    // Ownership of the socket passes to the TCP layer here.
    return stack.tcp.accept_connection(remote, listener.guestAddress, sourcePort,
                                       static_cast<uint16_t>(listener.guestPort), std::move(socket));
}
