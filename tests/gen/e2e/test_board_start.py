"""The whole board held at time 0 for a debugger: its terminals' ports are
printed before the debug server's, and a run the debugger starts ends at its
run time with exit status 0."""

from board_program import start_board  # noqa: F401 - start_board is a fixture
from progress import ended

TIMEOUT = 60


def test_the_board_waits_for_the_debugger_and_ends_at_its_run_time(start_board):
    board = start_board("--run-time", "0.001")
    assert sorted(board.terminal_ports) == ["telnetterminal0", "telnetterminal1", "telnetterminal2"]
    assert board.process.poll() is None
    board.run(board.client("e2e.board"))
    assert ended(board.process, within=TIMEOUT) == 0
