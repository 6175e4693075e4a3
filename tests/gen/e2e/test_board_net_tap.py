"""Guest networking on the whole board through a TAP device, in a network
namespace the test makes: the guest's ARP request for the kernel side's
address is answered by the kernel."""

import shutil
import socket
import subprocess

import pytest

from board_program import settings, start_board  # noqa: F401 - start_board is a fixture
from guest_eth import GuestEthernet
from guest_ip import GuestHost
from guest_namespaces import in_network_namespace, may_unshare, network_namespace_of

TIMEOUT = 60
TAP = "zrktap0"
KERNEL_SIDE = "10.77.0.1"
GUEST = "10.77.0.2"
WITH_TAP = in_network_namespace(f"ip tuntap add dev {TAP} mode tap", f"ip addr add {KERNEL_SIDE}/24 dev {TAP}",
                                f"ip link set {TAP} up")


def tap_mac(pid):
    shown = subprocess.run(["nsenter", "-t", str(pid), "-n", "ip", "-o", "link", "show", TAP], check=True,
                           capture_output=True, text=True).stdout.split()
    return bytes.fromhex(shown[shown.index("link/ether") + 1].replace(":", ""))


def test_the_kernel_answers_the_guests_arp_request_through_the_tap_device(start_board):
    if not (shutil.which("nsenter") and may_unshare("-n", probe=f"ip tuntap add dev {TAP} mode tap")):
        pytest.skip("needs CAP_NET_ADMIN (root), unshare, nsenter, ip and /dev/net/tun for a TAP device in a "
                    "network namespace")
    board = start_board(*settings(**{"zrk_tqb2.smsc_91c111.enabled": True, "zrk_tqb2.hostbridge.interfaceName": TAP}),
                        prefix=WITH_TAP)
    with network_namespace_of(board.process.pid):
        memory = board.guest()
    board.run(memory.client)
    ethernet = GuestEthernet(memory)
    ethernet.start()
    host = GuestHost(ethernet, ethernet.mac)
    host.address, host.netmask = socket.inet_aton(GUEST), socket.inet_aton("255.255.255.0")
    reply = host.arp(socket.inet_aton(KERNEL_SIDE), TIMEOUT)
    assert (reply.sender_ip, reply.target_ip, reply.target_mac) == (socket.inet_aton(KERNEL_SIDE),
                                                                   host.address, ethernet.mac)
    assert reply.sender_mac == tap_mac(board.process.pid)
