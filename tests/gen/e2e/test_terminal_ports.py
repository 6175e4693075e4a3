"""The board's three terminals search for their ports one after another, in
their instance order: from a common start port, telnetterminal0 takes the first
free port, 1 the next and 2 the one after, in every run."""
import socket

import pytest

from board_program import NO_TERMINAL_PROGRAMS, TERMINAL

TERMINALS = [f"telnetterminal{index}" for index in range(3)]


def is_free(port):
    with socket.socket() as probe:
        try:
            probe.bind(("127.0.0.1", port))
        except OSError:
            return False
    return True


@pytest.fixture
def start_port():
    """The first of five free ports in a row, away from the ports other
    programs' terminals search (5000 on)."""
    for _ in range(100):
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            first = probe.getsockname()[1]
        if first + 5 <= 65536 and all(is_free(port) for port in range(first, first + 5)):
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
