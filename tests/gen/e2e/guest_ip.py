"""The guest's network stack over a link (send(frame), receive(timeout), and
clock(), what its timeouts are read on):
ARP, DHCP, UDP, ping, and a minimal TCP client and server for short
exchanges. Frames that no one waits for are dropped; ARP requests for the
guest's address are answered while waiting."""

import random

import guest_frames as f


def carries(packet, protocol):
    """Whether a received packet is IPv4 of that protocol."""
    return isinstance(packet, f.IPv4) and packet.protocol == protocol


class GuestHost:
    """The guest's address, mask, router and neighbour table on one link."""

    def __init__(self, link, mac):
        self.link = link
        self.mac = mac
        self.address = f.ANY_ADDRESS
        self.netmask = f.BROADCAST_ADDRESS
        self.router = None
        self.neighbours = {}
        self.identification = 0

    # Frames in and out.

    def send_frame(self, destination_mac, ether_type, payload):
        self.link.send(f.ethernet(destination_mac, self.mac, ether_type, payload))

    def send_ip(self, destination, protocol, payload, destination_mac=None):
        self.identification += 1
        if destination_mac is None:
            destination_mac = self.resolve(destination if self.on_link(destination) else self.router)
        self.send_frame(destination_mac, f.TYPE_IPV4, f.ipv4(self.address, destination, protocol, payload,
                                                            self.identification))

    def on_link(self, address):
        mask = int.from_bytes(self.netmask, "big")
        return int.from_bytes(address, "big") & mask == int.from_bytes(self.address, "big") & mask

    def next_packet(self, accept, timeout=30):
        """The first value accept(packet) gives that is not None, packet
        being a received guest_frames.Arp or IPv4; fails when none comes in
        time."""
        deadline = self.link.clock() + timeout
        while True:
            remaining = deadline - self.link.clock()
            frame = self.link.receive(remaining) if remaining > 0 else None
            assert frame is not None, "no awaited frame came in time"
            found = self._frame(f.parse_ethernet(frame), accept)
            if found is not None:
                return found

    def _frame(self, ethernet, accept):
        if ethernet.destination not in (self.mac, f.BROADCAST_MAC):
            return None
        if ethernet.type == f.TYPE_ARP:
            message = f.parse_arp(ethernet.payload)
            self._arp(message)
            return accept(message)
        if ethernet.type == f.TYPE_IPV4:
            return accept(f.parse_ipv4(ethernet.payload))
        return None

    def _arp(self, message):
        self.neighbours[message.sender_ip] = message.sender_mac
        if message.operation == f.ARP_REQUEST and message.target_ip == self.address != f.ANY_ADDRESS:
            self.send_frame(message.sender_mac, f.TYPE_ARP,
                            f.arp(f.ARP_REPLY, self.mac, self.address, message.sender_mac, message.sender_ip))

    # ARP.

    def arp(self, address, timeout=30):
        """The ARP reply for `address` (its sender_mac is the address's MAC)."""
        self.send_frame(f.BROADCAST_MAC, f.TYPE_ARP, f.arp(f.ARP_REQUEST, self.mac, self.address, bytes(6), address))

        def reply_for(message):
            wanted = isinstance(message, f.Arp) and message.operation == f.ARP_REPLY and message.sender_ip == address
            return message if wanted else None
        return self.next_packet(reply_for, timeout)

    def resolve(self, address, timeout=30):
        if address not in self.neighbours:
            self.arp(address, timeout)
        return self.neighbours[address]

    # UDP, DHCP, ICMP.

    def send_udp(self, destination, source_port, destination_port, payload, destination_mac=None):
        self.send_ip(destination, f.PROTOCOL_UDP,
                     f.udp(self.address, destination, source_port, destination_port, payload), destination_mac)

    def receive_udp(self, port, timeout=30):
        """(source address, datagram) of the next UDP datagram to `port`."""
        def to_port(packet):
            if not carries(packet, f.PROTOCOL_UDP):
                return None
            datagram = f.parse_udp(packet.source, packet.destination, packet.payload)
            return (packet.source, datagram) if datagram.destination_port == port else None
        return self.next_packet(to_port, timeout)

    def dhcp(self, timeout=30):
        """Discover, offer, request, acknowledgement; the guest takes the
        acknowledged address, mask and router. Returns (offer, ack)."""
        xid = random.getrandbits(32)

        def exchange(message_type, expected, **fields):
            self.send_udp(f.BROADCAST_ADDRESS, f.DHCP_CLIENT_PORT, f.DHCP_SERVER_PORT,
                          f.dhcp(message_type, self.mac, xid, **fields), f.BROADCAST_MAC)
            while True:
                _, datagram = self.receive_udp(f.DHCP_CLIENT_PORT, timeout)
                reply = f.parse_dhcp(datagram.payload)
                if reply.xid == xid and reply.options.get(53) == bytes([expected]):
                    return reply
        offer = exchange(f.DHCP_DISCOVER, f.DHCP_OFFER)
        ack = exchange(f.DHCP_REQUEST, f.DHCP_ACK, requested=offer.your_address, server=offer.options[54])
        self.address, self.netmask, self.router = ack.your_address, ack.options[1], ack.options[3][:4]
        return offer, ack

    def ping(self, destination, payload=b"guest ping", timeout=30):
        """The echo reply's payload."""
        identifier, sequence = random.getrandbits(16), 1
        self.send_ip(destination, f.PROTOCOL_ICMP, f.icmp_echo(identifier, sequence, payload))

        def reply(packet):
            if not carries(packet, f.PROTOCOL_ICMP) or packet.source != destination:
                return None
            message = f.parse_icmp(packet.payload)
            matches = (message.type, message.identifier, message.sequence) == (f.ICMP_ECHO_REPLY, identifier, sequence)
            return message.payload if matches else None
        return self.next_packet(reply, timeout)


class GuestTcp:
    """One TCP connection of the guest: connect() or accept(), then send(),
    receive() and close(). Segments arrive in order on this short path; one
    out of order is dropped and acknowledged with what was expected."""

    MSS = 1460

    def __init__(self, host, local_port, remote, remote_port, timeout=30):
        self.host, self.local_port, self.remote, self.remote_port = host, local_port, remote, remote_port
        self.timeout = timeout
        self.send_next = self.unacknowledged = random.getrandbits(30)
        self.receive_next = None
        self.received = b""
        self.peer_closed = False

    @classmethod
    def connect(cls, host, remote, remote_port, local_port=None, timeout=30):
        connection = cls(host, local_port or random.randint(20000, 60000), remote, remote_port, timeout)
        connection._send(f.SYN, mss=cls.MSS)
        connection.send_next += 1
        connection._wait(lambda: connection.receive_next is not None and connection._all_acknowledged())
        return connection

    @classmethod
    def accept(cls, host, local_port, timeout=30):
        def syn(packet):
            if not carries(packet, f.PROTOCOL_TCP) or packet.destination != host.address:
                return None
            segment = f.parse_tcp(packet.source, packet.destination, packet.payload)
            wanted = segment.destination_port == local_port and segment.flags & (f.SYN | f.ACK) == f.SYN
            return (packet.source, segment) if wanted else None
        remote, segment = host.next_packet(syn, timeout)
        connection = cls(host, local_port, remote, segment.source_port, timeout)
        connection.receive_next = (segment.sequence + 1) & 0xFFFFFFFF
        connection._send(f.SYN | f.ACK, mss=cls.MSS)
        connection.send_next += 1
        connection._wait(connection._all_acknowledged)
        return connection

    def send(self, data):
        self._send(f.PSH | f.ACK, data)
        self.send_next += len(data)
        self._wait(self._all_acknowledged)

    def receive(self, length):
        self._wait(lambda: len(self.received) >= length or self.peer_closed)
        data, self.received = self.received[:length], self.received[length:]
        return data

    def wait_closed_by_peer(self):
        self._wait(lambda: self.peer_closed)

    def close(self):
        self._send(f.FIN | f.ACK)
        self.send_next += 1
        self._wait(lambda: self._all_acknowledged() and self.peer_closed)

    def _all_acknowledged(self):
        return self.unacknowledged == self.send_next

    def _send(self, flags, payload=b"", mss=None):
        segment = f.tcp(self.host.address, self.remote, self.local_port, self.remote_port, self.send_next,
                        self.receive_next or 0, flags, payload, mss=mss)
        self.host.send_ip(self.remote, f.PROTOCOL_TCP, segment)

    def _mine(self, packet):
        if not carries(packet, f.PROTOCOL_TCP) or packet.source != self.remote:
            return None
        segment = f.parse_tcp(packet.source, packet.destination, packet.payload)
        ports = (segment.source_port, segment.destination_port) == (self.remote_port, self.local_port)
        return segment if ports else None

    def _wait(self, condition):
        deadline = self.host.link.clock() + self.timeout
        while not condition():
            self._segment(self.host.next_packet(self._mine, max(0.0, deadline - self.host.link.clock())))

    def _segment(self, segment):
        if segment.flags & f.RST:
            raise ConnectionResetError("the peer reset the connection")
        if segment.flags & f.SYN and self.receive_next is None:
            self.receive_next = segment.sequence
        if segment.flags & f.ACK:
            self.unacknowledged = segment.acknowledgement
        advance = len(segment.payload) + (1 if segment.flags & f.SYN else 0) + (1 if segment.flags & f.FIN else 0)
        if segment.sequence == self.receive_next:
            self.received += segment.payload
            self.receive_next = (segment.sequence + advance) & 0xFFFFFFFF
            self.peer_closed = self.peer_closed or bool(segment.flags & f.FIN)
        if advance:
            self._send(f.ACK)
