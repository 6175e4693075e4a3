"""Guest networking on the whole board with user-mode networking: a
debugger plays the guest's driver of the Ethernet controller, and the host
bridge's stack gives it an address, relays its name queries, answers its
pings, carries its TCP connections to host loopback services and forwards
a host port to it. No traffic leaves the machine: outside destinations are
loopback addresses and names go to a stub server named by a private
resolver file."""

import random
import signal
import socket
import threading

import pytest

import guest_frames as f
from board_program import settings, start_board  # noqa: F401 - start_board is a fixture
from guest_eth import GuestEthernet
from guest_ip import GuestHost, GuestTcp
from guest_namespaces import may_unshare, with_file_bound_over
from progress import ended, wait_readable, wait_within

TIMEOUT = 60
GUEST = socket.inet_aton("172.20.51.1")
GATEWAY = socket.inet_aton("172.20.51.254")
LOOPBACK = socket.inet_aton("127.0.0.1")
ANSWERED = socket.inet_aton("192.0.2.7")


def user_networking(ports=None):
    values = {"zrk_tqb2.smsc_91c111.enabled": True, "zrk_tqb2.hostbridge.userNetworking": True}
    if ports:
        values["zrk_tqb2.hostbridge.userNetPorts"] = ports
    return settings(**values)


@pytest.fixture
def boot_guest(start_board):
    """Starts the board with user-mode networking, runs it and gives the
    guest an address by DHCP: boot_guest(ports=None, prefix=()) -> (host,
    offer, ack). Afterwards the run must end at SIGTERM, the stack's thread
    and listeners with it, with the status of a run a signal ended."""
    boards = []

    def boot(ports=None, prefix=()):
        boards.append(start_board(*user_networking(ports), prefix=prefix))
        memory = boards[-1].guest()
        boards[-1].run(memory.client)
        ethernet = GuestEthernet(memory)
        ethernet.start()
        host = GuestHost(ethernet, ethernet.mac)
        offer, ack = host.dhcp(TIMEOUT)
        return host, offer, ack
    yield boot
    for board in boards:
        board.process.terminate()
        assert ended(board.process, within=TIMEOUT) == 128 + signal.SIGTERM


def free_port():
    """A TCP port on 127.0.0.1 that was free a moment ago."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class StubNameServer:
    """Answers every A query on a loopback address's port 53 with ANSWERED,
    noting the names asked."""

    def __init__(self):
        self.asked = []
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        for _ in range(20):
            self.address = f"127.{random.randint(1, 254)}.{random.randint(1, 254)}.{random.randint(1, 254)}"
            try:
                self.socket.bind((self.address, 53))
                break
            except OSError:
                continue
        else:
            self.socket.close()
            raise AssertionError("no free loopback address for the stub name server")
        self.socket.settimeout(0.2)
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._serve)
        self.thread.start()

    def _serve(self):
        while not self.stopping.is_set():
            try:
                query, peer = self.socket.recvfrom(512)
            except socket.timeout:
                continue
            self.asked += f.parse_dns(query).questions
            self.socket.sendto(f.dns_answer(query, ANSWERED), peer)

    def close(self):
        self.stopping.set()
        self.thread.join()
        self.socket.close()


@pytest.fixture
def private_resolver(tmp_path):
    """(stub name server, prefix running the program with a resolver file naming it)."""
    if not may_unshare("-m", probe="mount --bind /dev/null /etc/resolv.conf"):
        pytest.skip("needs CAP_SYS_ADMIN (root) and unshare to bind a private resolver file over /etc/resolv.conf")
    stub = StubNameServer()
    resolver = tmp_path / "resolv.conf"
    resolver.write_text(f"nameserver {stub.address}\n")
    try:
        yield stub, with_file_bound_over(resolver, "/etc/resolv.conf")
    finally:
        stub.close()


def test_dhcp_gives_the_first_address_and_the_gateway_answers_ping(boot_guest):
    host, offer, ack = boot_guest()
    assert (offer.your_address, ack.your_address) == (GUEST, GUEST)
    assert offer.options[54] == GATEWAY
    assert host.router == GATEWAY
    assert host.ping(GATEWAY, b"echo me", TIMEOUT) == b"echo me"


def test_a_name_query_to_the_gateway_reaches_the_hosts_name_server_through_the_relay(boot_guest, private_resolver):
    stub, prefix = private_resolver
    host, _, ack = boot_guest(prefix=prefix)
    assert ack.options[6][:4] == GATEWAY
    host.send_udp(GATEWAY, 5353, f.DNS_PORT, f.dns_query(0x4242, "guest.example"))
    source, datagram = host.receive_udp(5353, TIMEOUT)
    assert (source, datagram.source_port) == (GATEWAY, f.DNS_PORT)
    assert f.parse_dns(datagram.payload) == f.Dns(0x4242, True, ["guest.example"], [ANSWERED])
    assert stub.asked == ["guest.example"]


def on_the_host(action, host):
    """Runs action() in a thread of its own (the host's side, while the
    guest's stack is driven here); returns a join that waits for its end on
    the program's clock."""
    thread = threading.Thread(target=action)
    thread.start()
    return lambda: wait_within(lambda: not thread.is_alive(), host.link.clock, "the host's side did not end",
                               within=TIMEOUT)


def receive_all(peer, host, count):
    """Up to count bytes, once they or the end have come."""
    data = b""
    while len(data) < count:
        wait_readable(peer, host.link.clock, f"{data!r} of {count} bytes came", TIMEOUT)
        chunk = peer.recv(count - len(data))
        if not chunk:
            break
        data += chunk
    return data


def test_the_guest_exchanges_data_with_a_host_loopback_server(boot_guest):
    with socket.socket() as listener:
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        served = {}
        host, _, _ = boot_guest()

        def serve():
            wait_readable(listener, host.link.clock, "the guest did not connect", TIMEOUT)
            peer, _ = listener.accept()
            with peer:
                served["request"] = receive_all(peer, host, len(b"from the guest"))
                peer.sendall(b"from the host")
                peer.shutdown(socket.SHUT_WR)
                served["after"] = receive_all(peer, host, 100)  # up to the guest's close: nothing more
        joined = on_the_host(serve, host)
        try:
            connection = GuestTcp.connect(host, LOOPBACK, listener.getsockname()[1], timeout=TIMEOUT)
            connection.send(b"from the guest")
            assert connection.receive(13) == b"from the host"
            connection.wait_closed_by_peer()
            connection.close()
        finally:
            joined()
    assert served == {"request": b"from the guest", "after": b""}


def test_a_host_client_on_a_forwarded_port_reaches_the_guests_listener(boot_guest):
    port = free_port()
    host, _, _ = boot_guest(ports=f"{port}=8022")
    answered = {}

    def connect():
        with socket.create_connection(("127.0.0.1", port)) as client:
            client.sendall(b"from the host")
            answered["reply"] = receive_all(client, host, 100)
    joined = on_the_host(connect, host)
    try:
        connection = GuestTcp.accept(host, 8022, timeout=TIMEOUT)
        assert connection.remote == socket.inet_aton("172.20.51.253")
        assert connection.receive(13) == b"from the host"
        connection.send(b"from the guest")
        connection.close()
    finally:
        joined()
    assert answered == {"reply": b"from the guest"}


def test_a_host_client_that_sends_nothing_and_half_closes_gets_the_guests_answer(boot_guest):
    port = free_port()
    host, _, _ = boot_guest(ports=f"{port}=8022")
    answered = {}

    def connect():
        # As a client that only reads a banner does (nc -N with no input).
        with socket.create_connection(("127.0.0.1", port)) as client:
            client.shutdown(socket.SHUT_WR)
            answered["reply"] = receive_all(client, host, 100)
    joined = on_the_host(connect, host)
    try:
        connection = GuestTcp.accept(host, 8022, timeout=TIMEOUT)
        connection.wait_closed_by_peer()
        connection.send(b"banner from the guest")
        connection.close()
    finally:
        joined()
    assert answered == {"reply": b"banner from the guest"}
