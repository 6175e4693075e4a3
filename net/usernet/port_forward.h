// Port forwarding: the ports text ("[address:]port=[address:]port"
// entries separated by ',') opened as listeners of the world, and the
// hand-over of an accepted host connection to the stack's TCP layer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "net/usernet/user_net_world.h"

namespace UserNetProxy {
struct protocol_stack;
}

// Opens a listener per entry of `ports`, reporting through the world;
// returns the actual-ports text (bound port '=' guest side, per listener,
// joined by ','). A host side without an address listens on 127.0.0.1; a
// guest side without one means `defaultGuest` (host order).
std::string openPortForwards(const std::string& ports, uint32_t defaultGuest, UserNetWorld& world);

// Hands a host connection accepted by `listener` to the stack, which opens
// the connection toward the guest; a peer on 127.0.0.1 appears as the host
// alias. The receiver of the socket, null when the connection ended at once.
UserNetProxy::socket_callback_receiver* acceptForwarded(
    UserNetProxy::protocol_stack& stack, UserNetProxy::ipv4_address source, uint16_t sourcePort,
    const UserNetWorld::ForwardListener& listener, std::unique_ptr<UserNetProxy::host_tcp_socket> socket);
