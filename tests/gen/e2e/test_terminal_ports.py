"""The board's three terminals search for their ports one after another, in
their instance order: from a common start port, telnetterminal0 takes the first
free port, 1 the next and 2 the one after, in every run."""
import random
import socket

import pytest

from board_program import NO_TERMINAL_PROGRAMS, TERMINAL

TERMINALS = [f"telnetterminal{index}" for index in range(3)]


def is_free(port):
    """Whether a terminal could listen on port: like the terminals, the probe
    sets SO_REUSEADDR, so connections waiting out their close do not count."""
    with socket.socket() as probe:
        probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            probe.bind(("127.0.0.1", port))
        except OSError:
            return False
    return True


def first_ephemeral_port():
    with open("/proc/sys/net/ipv4/ip_local_port_range") as ports:
        return int(ports.read().split()[0])


@pytest.fixture
def start_port():
    """The first of five free ports in a row, away from the ports other
    programs' terminals search (5000 on) and below those the system hands
    out to connections, which a busy machine holds by the ten thousand."""
    below = first_ephemeral_port()
    for _ in range(1000):
        first = random.randrange(20000, below - 5)
        if all(is_free(port) for port in range(first, first + 5)):
            return first
    pytest.fail("no five free ports in a row")


def terminal_ports(run, start):
    """Each terminal's port as printed by one short run."""
    starts = [setting for name in TERMINALS for setting in ("--set", f"zrk_tqb2.{name}.start_port={start}")]
    result = run(*NO_TERMINAL_PROGRAMS, *starts, "--run-time", "0.001", timeout=60)
    assert result.returncode == 0, result.stderr
    return dict((found.group(1), int(found.group(2)))
                for found in map(TERMINAL.match, result.stdout.splitlines()) if found)


def test_the_terminals_take_their_ports_in_instance_order_every_run(run, start_port):
    expected = {name: start_port + index for index, name in enumerate(TERMINALS)}
    for _ in range(10):
        assert terminal_ports(run, start_port) == expected


def test_a_taken_start_port_moves_every_terminal_on_in_order(run, start_port):
    with socket.socket() as taken:
        taken.bind(("127.0.0.1", start_port))
        taken.listen()
        assert terminal_ports(run, start_port) == {name: start_port + 1 + index
                                                   for index, name in enumerate(TERMINALS)}
