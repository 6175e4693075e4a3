"""UART0 of the whole board reached with a telnet client, a debugger playing
the guest driver through cpu0's memory; and the clean end of a run whose
terminal started a terminal program."""

import json
import os
import signal
import socket
import sys
import time

from board_program import settings, start_board  # noqa: F401 - start_board is a fixture

TIMEOUT = 60
UART0 = 0x40004000
DATA, STATE, CTRL = UART0 + 0x0, UART0 + 0x4, UART0 + 0x8
TX_FULL, RX_FULL = 1 << 0, 1 << 1
TX_ENABLE, RX_ENABLE = 1 << 0, 1 << 1
IAC, DO, DONT, WILL, WONT = 0xFF, 0xFD, 0xFE, 0xFB, 0xFC
ANSWER = {DO: WILL, WILL: DO}
NEGOTIATION_COMMANDS = 5
TCP_LISTEN = "0A"


def poll_until(condition, what, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while not (result := condition()):
        assert time.monotonic() < deadline, f"timed out waiting for {what}"
        time.sleep(0.02)
    return result


def telnet_client(port):
    """A client that has answered the terminal's negotiation as a telnet
    client does; returns it with the bytes the terminal sent."""
    client = socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT)
    received = b""
    for _ in range(NEGOTIATION_COMMANDS):
        command = receive_exactly(client, 3)
        assert command[0] == IAC and command[1] in ANSWER, command
        client.sendall(bytes([IAC, ANSWER[command[1]], command[2]]))
        received += command
    return client, received


def receive_exactly(client, count):
    data = b""
    while len(data) < count:
        chunk = client.recv(count - len(data))
        assert chunk, f"the terminal closed the connection after {data!r}"
        data += chunk
    return data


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


def test_bytes_cross_between_uart0_and_a_telnet_client(start_board):
    board = start_board()
    port = board.terminal_ports["telnetterminal0"]
    assert listening_addresses(port) == ["127.0.0.1"]
    client, negotiation = telnet_client(port)
    assert len(negotiation) == 15
    guest = board.guest()
    guest.write32(CTRL, TX_ENABLE | RX_ENABLE)
    board.run(board.client("e2e.run"))

    sent = b"Hello, terminal\r\n"
    for byte in sent:
        poll_until(lambda: not guest.read32(STATE) & TX_FULL, "the transmit holding register")
        guest.write32(DATA, byte)
    assert receive_exactly(client, len(sent)) == sent

    typed = b"typed keys"
    client.sendall(typed)
    received = b""
    while len(received) < len(typed):
        poll_until(lambda: guest.read32(STATE) & RX_FULL, f"a received byte after {received!r}")
        received += bytes([guest.read32(DATA)])
    assert received == typed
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
time.sleep(600)
"""


def test_a_run_the_debugger_ends_leaves_the_terminal_program_nothing_of_the_board(start_board, tmp_path):
    script, record = tmp_path / "terminal.py", tmp_path / "terminal.json"
    script.write_text(TERMINAL_PROGRAM)
    board = start_board("--run-time", "0.05",
                        *settings(**{"zrk_tqb2.telnetterminal0.start_telnet": True,
                                     "zrk_tqb2.telnetterminal0.terminal_command":
                                         f"{sys.executable} {script} {record} %port"}))
    board.guest().write32(CTRL, TX_ENABLE | RX_ENABLE)
    board.run(board.client("e2e.run"))
    launched = json.loads(poll_until(lambda: record.exists() and record.read_text(), "the terminal program"))
    try:
        assert launched["port"] == board.terminal_ports["telnetterminal0"]
        descriptors = launched["descriptors"]
        assert sorted(descriptors) == ["0", "1", "2"], descriptors
        assert not [target for target in descriptors.values() if target.startswith("socket:")], descriptors
        assert board.process.wait(timeout=TIMEOUT) == 0
        assert os.path.exists(f"/proc/{launched['pid']}"), "the terminal program went with the board"
        for port in board.terminal_ports.values():
            assert listening_addresses(port) == []
    finally:
        os.kill(launched["pid"], signal.SIGKILL)
