"""The test guest's frames and TCP endpoints, without the program: known
checksums, messages parsed back, and a TCP exchange between two guest hosts
joined by an in-memory cable."""

import os
import queue
import socket
import threading

import guest_frames as f
from guest_ip import GuestHost, GuestTcp
from progress import clock_of


def test_checksum_of_the_rfc_1071_example_and_of_an_odd_length():
    assert f.checksum(bytes.fromhex("0001f203f4f5f6f7")) == 0x220D
    assert f.checksum(b"\x01") == 0xFEFF


def test_messages_parse_back():
    mac = bytes.fromhex("020000aabbcc")
    discover = f.parse_dhcp(f.dhcp(f.DHCP_REQUEST, mac, 0x1234, requested=socket.inet_aton("10.0.0.5"),
                                   server=socket.inet_aton("10.0.0.254")))
    assert (discover.xid, discover.client_mac) == (0x1234, mac)
    assert discover.options[53] == bytes([f.DHCP_REQUEST])
    assert discover.options[50] == socket.inet_aton("10.0.0.5")

    query = f.dns_query(7, "guest.example")
    assert f.parse_dns(query) == f.Dns(7, False, ["guest.example"], [])
    assert f.parse_dns(f.dns_answer(query, socket.inet_aton("192.0.2.9"))) == f.Dns(
        7, True, ["guest.example"], [socket.inet_aton("192.0.2.9")])

    source, destination = socket.inet_aton("10.0.0.1"), socket.inet_aton("10.0.0.2")
    packet = f.parse_ipv4(f.ipv4(source, destination, f.PROTOCOL_UDP, f.udp(source, destination, 5, 6, b"odd")))
    assert f.parse_udp(source, destination, packet.payload) == f.Udp(5, 6, b"odd")
    segment = f.tcp(source, destination, 1, 2, 100, 200, f.SYN, mss=1460)
    assert f.parse_tcp(source, destination, segment) == f.Tcp(1, 2, 100, 200, f.SYN, 65535, b"")
    assert f.parse_icmp(f.icmp_echo(3, 4, b"x")) == f.Icmp(f.ICMP_ECHO_REQUEST, 0, 3, 4, b"x")


class _CableEnd:
    # Two threads of this test at the ends, no program: its own clock.
    clock = clock_of(os.getpid())

    def __init__(self, inbox, outbox):
        self.inbox, self.outbox = inbox, outbox

    def send(self, frame):
        self.outbox.put(frame)

    def receive(self, timeout):
        try:
            return self.inbox.get(timeout=timeout)
        except queue.Empty:
            return None


def _host(link, last_byte):
    host = GuestHost(link, bytes([2, 0, 0, 0, 0, last_byte]))
    host.address, host.netmask = bytes([10, 0, 0, last_byte]), socket.inet_aton("255.255.255.0")
    return host


def test_a_tcp_exchange_both_ways_closed_by_the_server():
    one, other = queue.Queue(), queue.Queue()
    client_host, server_host = _host(_CableEnd(one, other), 1), _host(_CableEnd(other, one), 2)
    served = {}

    def serve():
        connection = GuestTcp.accept(server_host, 80, timeout=10)
        served["request"] = connection.receive(5)
        connection.send(b"answer")
        connection.close()
    server = threading.Thread(target=serve)
    server.start()
    try:
        connection = GuestTcp.connect(client_host, server_host.address, 80, timeout=10)
        connection.send(b"hello")
        assert connection.receive(6) == b"answer"
        connection.wait_closed_by_peer()
        connection.close()
    finally:
        server.join(timeout=20)
    assert served["request"] == b"hello"
