"""UART0 of the whole board reached with a telnet client, a debugger playing
the guest driver through cpu0's memory; and the clean end of a run whose
terminal started a terminal program."""

import json
import os
import signal
import socket
import sys

from board_program import settings, start_board  # noqa: F401 - start_board is a fixture
from progress import ended, wait_within
from telnet_client import receive_exactly, telnet_client

TIMEOUT = 60
UART0 = 0x40004000
DATA, STATE, CTRL = UART0 + 0x0, UART0 + 0x4, UART0 + 0x8
TX_FULL, RX_FULL, RX_OVERRUN = 1 << 0, 1 << 1, 1 << 3
TX_ENABLE, RX_ENABLE = 1 << 0, 1 << 1
TCP_LISTEN = "0A"


def poll_until(condition, what, program, timeout=TIMEOUT):
    """condition()'s first true result, within timeout seconds of the
    program's time (program: its process id, or a client's clock)."""
    found = []
    wait_within(lambda: found.append(condition()) or found[-1], program, f"timed out waiting for {what}",
                within=timeout, look_every=0.02)
    return found[-1]


def listening_addresses(port):
    """The local IPv4 addresses listening on port, from /proc/net/tcp."""
    found = []
    with open("/proc/net/tcp", encoding="ascii") as table:
        for line in table.readlines()[1:]:
            local, state = line.split()[1], line.split()[3]
            address, local_port = local.split(":")
            if int(local_port, 16) == port and state == TCP_LISTEN:
                found.append(socket.inet_ntoa(int(address, 16).to_bytes(4, "little")))
    return found


def uart0_with_client(start_board, *options):
    """The board running with UART0 enabled and a telnet client on its
    terminal; checks the negotiation and the listening address first."""
    board = start_board(*options)
    port = board.terminal_ports["telnetterminal0"]
    assert listening_addresses(port) == ["127.0.0.1"]
    client, negotiation = telnet_client(port, board.process.pid)
    assert len(negotiation) == 15
    guest = board.guest()
    guest.write32(CTRL, TX_ENABLE | RX_ENABLE)
    board.run(board.client("e2e.run"))
    return client, guest


def receive_from_uart0(guest, count):
    """count bytes read as a polling driver does: the data register once
    the state register shows a byte."""
    received = b""
    while len(received) < count:
        poll_until(lambda: guest.read32(STATE) & RX_FULL, f"a received byte after {received!r}", guest.client.clock)
        received += bytes([guest.read32(DATA)])
    return received


def test_bytes_cross_between_uart0_and_a_telnet_client(start_board):
    client, guest = uart0_with_client(start_board)
    sent = b"Hello, terminal\r\n"
    for byte in sent:
        poll_until(lambda: not guest.read32(STATE) & TX_FULL, "the transmit holding register", guest.client.clock)
        guest.write32(DATA, byte)
    assert receive_exactly(client, len(sent), guest.client.clock) == sent

    # Keys typed one at a time, each read before the next.
    for key in b"typed":
        client.sendall(bytes([key]))
        assert receive_from_uart0(guest, 1) == bytes([key])
    assert not guest.read32(STATE) & RX_OVERRUN
    client.close()


def test_a_burst_waits_in_the_terminal_while_the_uart_holds_a_byte(start_board):
    client, guest = uart0_with_client(start_board, *settings(**{"zrk_tqb2.UART0.rx_overrun_mode": 1}))
    pasted = bytes(range(0x20, 0x7F))
    client.sendall(pasted)
    assert receive_from_uart0(guest, len(pasted)) == pasted
    assert not guest.read32(STATE) & RX_OVERRUN
    client.close()


# Records the descriptors it was started with and its process id, then
# stays, as a terminal window would.
TERMINAL_PROGRAM = """
import json, os, sys, time
descriptors = {}
for name in os.listdir("/proc/self/fd"):
    try:
        descriptors[name] = os.readlink("/proc/self/fd/" + name)
    except OSError:
        pass  # the directory the listing read
with open(sys.argv[1] + ".part", "w") as record:
    json.dump({"pid": os.getpid(), "port": int(sys.argv[2]), "descriptors": descriptors}, record)
os.rename(sys.argv[1] + ".part", sys.argv[1])
time.sleep(300)
"""


def test_a_run_ends_cleanly_leaving_the_terminal_program_nothing_of_the_board(start_board, tmp_path):
    """The debugger runs the board to its run time, with a client on
    UART1's terminal: the program ends with status 0, closing the client,
    and the program UART0's terminal launched outlives it holding none of
    its descriptors. (Whether the ports are free afterwards says nothing:
    other programs' terminals may take them as soon as the board is gone.)"""
    script, record = tmp_path / "terminal.py", tmp_path / "terminal.json"
    script.write_text(TERMINAL_PROGRAM)
    board = start_board("--run-time", "0.05",
                        *settings(**{"zrk_tqb2.telnetterminal0.start_telnet": True,
                                     "zrk_tqb2.telnetterminal0.terminal_command":
                                         f"{sys.executable} {script} {record} %port"}))
    other_client, _ = telnet_client(board.terminal_ports["telnetterminal1"], board.process.pid)
    board.guest().write32(CTRL, TX_ENABLE | RX_ENABLE)
    board.run(board.client("e2e.run"))
    launched = json.loads(poll_until(lambda: record.exists() and record.read_text(), "the terminal program",
                                     board.process.pid))
    try:
        assert launched["port"] == board.terminal_ports["telnetterminal0"]
        descriptors = launched["descriptors"]
        assert sorted(descriptors) == ["0", "1", "2"], descriptors
        assert not [target for target in descriptors.values() if target.startswith("socket:")], descriptors
        assert ended(board.process, within=TIMEOUT) == 0
        assert os.path.exists(f"/proc/{launched['pid']}"), "the terminal program went with the board"
        assert other_client.recv(1) == b"", "a client still connected when the run ended stays open"
    finally:
        os.kill(launched["pid"], signal.SIGKILL)
