// The user-mode protocol stack: one object of each layer, linked through
// this container, which lives as long as they do, and the search domains
// that DHCP passes on. Runs on one thread; the world is its only contact
// with the host.
#pragma once

#include <string>
#include <vector>

#include "net/usernet/arp.h"
#include "net/usernet/dhcp.h"
#include "net/usernet/ethernet.h"
#include "net/usernet/icmp.h"
#include "net/usernet/ipv4.h"
#include "net/usernet/real_world_interface.h"
#include "net/usernet/tcp.h"
#include "net/usernet/udp.h"

namespace UserNetProxy {

struct protocol_stack {
    explicit protocol_stack(real_world_interface& host)
        : world(host),
          ethernet(*this),
          arp(*this),
          ipv4(*this),
          icmp(*this),
          tcp(*this),
          udp(*this),
          dhcp(*this) {}
    protocol_stack(const protocol_stack&) = delete;
    protocol_stack& operator=(const protocol_stack&) = delete;

    real_world_interface& world;
    Ethernet ethernet;
    ARP arp;
    IPv4 ipv4;
    ICMPv4 icmp;
    TCP<IPv4> tcp;
    UDP<IPv4> udp;
    DHCPv4 dhcp;
    std::vector<std::string> search_domains;
};

}  // namespace UserNetProxy
