"""Guest networking on the whole board through the TCP packet pipe: the
program connects to the test's peer at the address GLINTRUN_SMSC_INTERFACE
names (the controller enabled), and frames travel both ways between the peer and the guest's driver
of the Ethernet controller."""

import signal
import socket
import struct

import guest_frames as f
from board_program import settings, start_board  # noqa: F401 - start_board is a fixture
from guest_eth import GuestEthernet
from progress import ended, wait_readable

TIMEOUT = 60  # s of the program's time
MAGIC = 0x53
SETUP, WELCOME, DATA = 1, 2, 3


def message(message_type, payload):
    return struct.pack("<BBH", MAGIC, message_type, len(payload)) + payload


def read_message(peer, program):
    """(type, payload) of the next message, waited for on the clock of the
    program (its process id)."""
    def exactly(count):
        data = b""
        while len(data) < count:
            wait_readable(peer, program, f"the program sent {data!r} of {count} bytes", TIMEOUT)
            chunk = peer.recv(count - len(data))
            assert chunk, "the program closed the pipe"
            data += chunk
        return data
    magic, message_type, length = struct.unpack("<BBH", exactly(4))
    assert magic == MAGIC
    return message_type, exactly(length)


def next_data(peer, program):
    while True:
        message_type, payload = read_message(peer, program)
        if message_type == DATA:
            return payload


def test_frames_cross_the_pipe_both_ways(start_board):
    with socket.socket() as listener:
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        pipe = f"pipe:127.0.0.1:{listener.getsockname()[1]}"
        board = start_board(*settings(**{"zrk_tqb2.smsc_91c111.enabled": True}),
                            env={"GLINTRUN_SMSC_INTERFACE": pipe})
        wait_readable(listener, board.process.pid, "the program did not connect to the pipe", TIMEOUT)
        peer, _ = listener.accept()
    with peer:
        assert read_message(peer, board.process.pid)[0] == SETUP
        peer.sendall(message(WELCOME, struct.pack("<III", 0, 12, 0)))
        memory = board.guest()
        board.run(memory.client)
        ethernet = GuestEthernet(memory)
        ethernet.start()

        sent = f.ethernet(f.BROADCAST_MAC, ethernet.mac, f.TYPE_ARP, f.arp(
            f.ARP_REQUEST, ethernet.mac, socket.inet_aton("10.1.0.2"), bytes(6), socket.inet_aton("10.1.0.1")))
        ethernet.send(sent)
        assert next_data(peer, board.process.pid) == bytes(2) + sent.ljust(60, b"\0")

        odd = f.ethernet(ethernet.mac, bytes.fromhex("020000000001"), 0x88B5, b"odd length payload" * 5 + b"!")
        peer.sendall(message(DATA, bytes(2) + odd))
        assert ethernet.receive(TIMEOUT) == odd

        board.process.terminate()
        assert ended(board.process, within=TIMEOUT) == 128 + signal.SIGTERM
