"""Guest networking on the whole board through a TAP device, in a network
namespace the test makes: the guest's ARP request for the kernel side's
address is answered by the kernel."""

import contextlib
import ctypes
import os
import shutil
import socket
import subprocess

import pytest

from board_program import settings, start_board  # noqa: F401 - start_board is a fixture
from guest_eth import GuestEthernet
from guest_ip import GuestHost

TIMEOUT = 60
TAP = "zrktap0"
KERNEL_SIDE = "10.77.0.1"
GUEST = "10.77.0.2"
CLONE_NEWNET = 0x40000000
# The program in a new network namespace with its loopback up and a TAP
# device addressed and up: sh -c SCRIPT sh PROGRAM ARGS...
IN_NAMESPACE = ("unshare", "-n", "sh", "-c",
                f"ip link set lo up && ip tuntap add dev {TAP} mode tap && "
                f"ip addr add {KERNEL_SIDE}/24 dev {TAP} && ip link set {TAP} up && exec \"$@\"", "sh")


@contextlib.contextmanager
def network_namespace_of(pid):
    """This thread in the network namespace of process `pid` (sockets made
    here stay in it), back in its own one afterwards."""
    libc = ctypes.CDLL(None, use_errno=True)

    def enter(path):
        fd = os.open(path, os.O_RDONLY)
        try:
            if libc.setns(fd, CLONE_NEWNET) != 0:
                raise OSError(ctypes.get_errno(), f"setns {path}")
        finally:
            os.close(fd)
    saved = os.open("/proc/thread-self/ns/net", os.O_RDONLY)
    try:
        enter(f"/proc/{pid}/ns/net")
        yield
    finally:
        if libc.setns(saved, CLONE_NEWNET) != 0:
            raise OSError(ctypes.get_errno(), "setns back")
        os.close(saved)


def tap_mac(pid):
    shown = subprocess.run(["nsenter", "-t", str(pid), "-n", "ip", "-o", "link", "show", TAP], check=True,
                           capture_output=True, text=True).stdout.split()
    return bytes.fromhex(shown[shown.index("link/ether") + 1].replace(":", ""))


def test_the_kernel_answers_the_guests_arp_request_through_the_tap_device(start_board):
    if os.geteuid() != 0 or not all(shutil.which(tool) for tool in ("unshare", "nsenter", "ip")):
        pytest.skip("needs root (CAP_NET_ADMIN), unshare, nsenter and ip to make a network namespace with a TAP device")
    if not os.path.exists("/dev/net/tun"):
        pytest.skip("needs /dev/net/tun")
    board = start_board(*settings(**{"zrk_tqb2.smsc_91c111.enabled": True, "zrk_tqb2.hostbridge.interfaceName": TAP}),
                        prefix=IN_NAMESPACE)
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
