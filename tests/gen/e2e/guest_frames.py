"""The few frames a test guest sends and reads: Ethernet, ARP, IPv4, UDP
with DHCP and DNS, ICMP echo and TCP segments, built and parsed with
struct. Addresses are bytes (6 for MAC, 4 for IPv4); socket.inet_aton and
inet_ntoa convert from and to text."""

import struct
from collections import namedtuple

BROADCAST_MAC = b"\xff" * 6
ANY_ADDRESS = bytes(4)
BROADCAST_ADDRESS = b"\xff" * 4

TYPE_IPV4 = 0x0800
TYPE_ARP = 0x0806
PROTOCOL_ICMP = 1
PROTOCOL_TCP = 6
PROTOCOL_UDP = 17

ARP_REQUEST, ARP_REPLY = 1, 2
ICMP_ECHO_REPLY, ICMP_ECHO_REQUEST = 0, 8
DHCP_DISCOVER, DHCP_OFFER, DHCP_REQUEST, DHCP_ACK = 1, 2, 3, 5
DHCP_MAGIC = b"\x63\x82\x53\x63"
DHCP_SERVER_PORT, DHCP_CLIENT_PORT = 67, 68
DNS_PORT = 53
DNS_TYPE_A, DNS_CLASS_IN = 1, 1

FIN, SYN, RST, PSH, ACK = 0x01, 0x02, 0x04, 0x08, 0x10

Ethernet = namedtuple("Ethernet", "destination source type payload")
Arp = namedtuple("Arp", "operation sender_mac sender_ip target_mac target_ip")
IPv4 = namedtuple("IPv4", "source destination protocol payload")
Udp = namedtuple("Udp", "source_port destination_port payload")
Icmp = namedtuple("Icmp", "type code identifier sequence payload")
Tcp = namedtuple("Tcp", "source_port destination_port sequence acknowledgement flags window payload")
Dhcp = namedtuple("Dhcp", "operation xid your_address client_mac options")
Dns = namedtuple("Dns", "identifier response questions answers")


def checksum(data):
    """The ones' complement sum of 16-bit words used by IPv4, ICMP, UDP and TCP."""
    if len(data) % 2:
        data += b"\0"
    total = sum(struct.unpack(f"!{len(data) // 2}H", data))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return ~total & 0xFFFF


def ethernet(destination, source, ether_type, payload):
    return destination + source + struct.pack("!H", ether_type) + payload


def parse_ethernet(frame):
    if len(frame) < 14:
        raise ValueError(f"an Ethernet frame of {len(frame)} bytes")
    return Ethernet(frame[0:6], frame[6:12], struct.unpack("!H", frame[12:14])[0], frame[14:])


def arp(operation, sender_mac, sender_ip, target_mac, target_ip):
    return struct.pack("!HHBBH", 1, TYPE_IPV4, 6, 4, operation) + sender_mac + sender_ip + target_mac + target_ip


def parse_arp(payload):
    operation, = struct.unpack("!H", payload[6:8])
    return Arp(operation, payload[8:14], payload[14:18], payload[18:24], payload[24:28])


def ipv4(source, destination, protocol, payload, identification=0):
    header = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + len(payload), identification, 0, 64, protocol, 0,
                         source, destination)
    return header[:10] + struct.pack("!H", checksum(header)) + header[12:] + payload


def parse_ipv4(packet):
    version_ihl, total_length = packet[0], struct.unpack("!H", packet[2:4])[0]
    if version_ihl >> 4 != 4:
        raise ValueError(f"IP version {version_ihl >> 4}")
    header_bytes = (version_ihl & 0xF) * 4
    if checksum(packet[:header_bytes]) != 0:
        raise ValueError("IPv4 header checksum")
    return IPv4(packet[12:16], packet[16:20], packet[9], packet[header_bytes:total_length])


def _pseudo_header(source, destination, protocol, length):
    return source + destination + struct.pack("!BBH", 0, protocol, length)


def udp(source, destination, source_port, destination_port, payload):
    """A UDP datagram with its checksum, as the IPv4 payload."""
    header = struct.pack("!HHHH", source_port, destination_port, 8 + len(payload), 0)
    total = checksum(_pseudo_header(source, destination, PROTOCOL_UDP, len(header) + len(payload)) + header + payload)
    return header[:6] + struct.pack("!H", total or 0xFFFF) + payload


def parse_udp(source, destination, datagram):
    stored = struct.unpack("!H", datagram[6:8])[0]
    if stored and checksum(_pseudo_header(source, destination, PROTOCOL_UDP, len(datagram)) + datagram) != 0:
        raise ValueError("UDP checksum")
    source_port, destination_port, length = struct.unpack("!HHH", datagram[:6])
    return Udp(source_port, destination_port, datagram[8:length])


def icmp_echo(identifier, sequence, payload, icmp_type=ICMP_ECHO_REQUEST):
    header = struct.pack("!BBHHH", icmp_type, 0, 0, identifier, sequence)
    return header[:2] + struct.pack("!H", checksum(header + payload)) + header[4:] + payload


def parse_icmp(message):
    if checksum(message) != 0:
        raise ValueError("ICMP checksum")
    icmp_type, code, _, identifier, sequence = struct.unpack("!BBHHH", message[:8])
    return Icmp(icmp_type, code, identifier, sequence, message[8:])


def tcp(source, destination, source_port, destination_port, sequence, acknowledgement, flags, payload=b"",
        window=65535, mss=None):
    """A TCP segment with its checksum, as the IPv4 payload; mss adds that option (for a SYN)."""
    options = struct.pack("!BBH", 2, 4, mss) if mss else b""
    offset = (20 + len(options)) // 4
    header = struct.pack("!HHIIBBHHH", source_port, destination_port, sequence, acknowledgement, offset << 4,
                         flags, window, 0, 0) + options
    total = checksum(_pseudo_header(source, destination, PROTOCOL_TCP, len(header) + len(payload)) + header + payload)
    return header[:16] + struct.pack("!H", total) + header[18:] + payload


def parse_tcp(source, destination, segment):
    if checksum(_pseudo_header(source, destination, PROTOCOL_TCP, len(segment)) + segment) != 0:
        raise ValueError("TCP checksum")
    source_port, destination_port, sequence, acknowledgement, offset, flags, window = struct.unpack(
        "!HHIIBBH", segment[:16])
    return Tcp(source_port, destination_port, sequence, acknowledgement, flags, window, segment[(offset >> 4) * 4:])


def dhcp(message_type, client_mac, xid, requested=None, server=None):
    """A client's DHCPDISCOVER or DHCPREQUEST (requested and server: the offer's)."""
    fixed = struct.pack("!BBBBIHH4s4s4s4s16s64s128s", 1, 1, 6, 0, xid, 0, 0x8000, ANY_ADDRESS, ANY_ADDRESS,
                        ANY_ADDRESS, ANY_ADDRESS, client_mac, b"", b"")
    options = bytes([53, 1, message_type])
    if requested:
        options += bytes([50, 4]) + requested
    if server:
        options += bytes([54, 4]) + server
    options += bytes([55, 3, 1, 3, 6, 255])
    return fixed + DHCP_MAGIC + options


def parse_dhcp(message):
    operation, xid = message[0], struct.unpack("!I", message[4:8])[0]
    if message[236:240] != DHCP_MAGIC:
        raise ValueError("no DHCP magic cookie")
    options, at = {}, 240
    while at < len(message) and message[at] != 255:
        if message[at] == 0:
            at += 1
            continue
        code, length = message[at], message[at + 1]
        options[code] = message[at + 2:at + 2 + length]
        at += 2 + length
    return Dhcp(operation, xid, message[16:20], message[28:34], options)


def _dns_name(name):
    return b"".join(bytes([len(label)]) + label.encode() for label in name.split(".")) + b"\0"


def _read_dns_name(message, at):
    """The name at `at` (following compression pointers) and the offset after it."""
    labels, end = [], None
    while message[at]:
        if message[at] & 0xC0 == 0xC0:
            end = end or at + 2
            at = struct.unpack("!H", message[at:at + 2])[0] & 0x3FFF
            continue
        labels.append(message[at + 1:at + 1 + message[at]].decode())
        at += 1 + message[at]
    return ".".join(labels), end or at + 1


def dns_query(identifier, name):
    return struct.pack("!HHHHHH", identifier, 0x0100, 1, 0, 0, 0) + _dns_name(name) + struct.pack(
        "!HH", DNS_TYPE_A, DNS_CLASS_IN)


def dns_answer(query, address):
    """The answer to an A query: its question, then one record naming `address`."""
    identifier, = struct.unpack("!H", query[:2])
    _, end = _read_dns_name(query, 12)
    question = query[12:end + 4]
    record = struct.pack("!HHHIH", 0xC00C, DNS_TYPE_A, DNS_CLASS_IN, 60, 4) + address
    return struct.pack("!HHHHHH", identifier, 0x8180, 1, 1, 0, 0) + question + record


def parse_dns(message):
    """Names asked and the addresses of the A records answered."""
    identifier, flags, questions, answers = struct.unpack("!HHHH", message[:8])
    at, names, addresses = 12, [], []
    for _ in range(questions):
        name, at = _read_dns_name(message, at)
        names.append(name)
        at += 4
    for _ in range(answers):
        _, at = _read_dns_name(message, at)
        record_type, _, _, length = struct.unpack("!HHIH", message[at:at + 10])
        if record_type == DNS_TYPE_A:
            addresses.append(message[at + 10:at + 10 + length])
        at += 10 + length
    return Dns(identifier, bool(flags & 0x8000), names, addresses)
