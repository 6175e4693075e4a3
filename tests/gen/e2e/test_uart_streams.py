"""UART files that are streams, as users give them: input from a FIFO, a
pipe or standard input whose writer sends nothing holds no stop and loses no
byte that comes late, also given without waiting (O_NONBLOCK); output to a
terminal shows each line as it ends."""
import os
import select
import sys

import pytest

from board_program import settings, start_board  # noqa: F401 - start_board is a fixture
from progress import let_pass, wait_within
from test_board_terminal import CTRL, RX_ENABLE, receive_from_uart0
from test_hostile_files import lines_until_the_end, send_from_uart0


def stdin_from(path, nonblocking=False):
    """A command prefix that starts the program with standard input opened
    from path (a FIFO, or a pipe's end as /proc/PID/fd/N names it), without
    waiting (O_NONBLOCK) when asked, as a parent may give it."""
    script = ("import fcntl, os, sys\nfd = os.open(sys.argv[1], os.O_RDONLY)\n"
              "if sys.argv[2] == 'nonblocking':\n"
              "    fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) | os.O_NONBLOCK)\n"
              "os.dup2(fd, 0)\nos.execv(sys.argv[3], sys.argv[3:])")
    return (sys.executable, "-c", script, str(path), "nonblocking" if nonblocking else "waiting")


def uart0_input(path):
    # Mode 1: a byte waits in the file until the guest has read the one before.
    return settings(**{"zrk_tqb2.UART0.in_file": path, "zrk_tqb2.UART0.rx_overrun_mode": 1})


def start_with_input(start_board, tmp_path, kind, *options, nonblocking=False):
    """The board reading UART0's input from a FIFO by its name or from a pipe
    on standard input, whose writer the test keeps: (board, writer)."""
    if kind == "FIFO":
        path = tmp_path / "input"
        os.mkfifo(path)
        # Read and written: the FIFO has its writer before the program opens it.
        writer = os.open(path, os.O_RDWR)
        return start_board(*options, *uart0_input(path)), writer
    reader, writer = os.pipe()
    try:
        board = start_board(*options, *uart0_input("/dev/stdin"),
                            prefix=stdin_from(f"/proc/{os.getpid()}/fd/{reader}", nonblocking))
    finally:
        os.close(reader)
    return board, writer


def receive_guest(board):
    """The guest, its UART0 receiving, the board running."""
    guest = board.guest()
    guest.write32(CTRL, RX_ENABLE)
    board.run(board.client("e2e.run"))
    return guest


@pytest.mark.parametrize("kind", ["FIFO", "pipe on standard input"])
def test_one_sigterm_ends_a_run_whose_input_writer_sends_nothing(start_board, tmp_path, kind):
    board, writer = start_with_input(start_board, tmp_path, kind, "--save-checkpoint", str(tmp_path / "checkpoint"))
    try:
        receive_guest(board)
        # Many character periods find the input empty.
        let_pass(board.process.pid, 1)
        board.process.terminate()
        lines = lines_until_the_end(board)
    finally:
        os.close(writer)
    assert board.process.returncode == 143, lines
    assert [line for line in lines if line.startswith("Checkpoint saved into ")], lines


@pytest.mark.parametrize("kind, nonblocking", [("FIFO", False), ("pipe on standard input", False),
                                               ("pipe on standard input", True)],
                         ids=["FIFO", "pipe", "pipe given without waiting"])
def test_bytes_that_come_late_all_reach_the_guest(start_board, tmp_path, kind, nonblocking):
    board, writer = start_with_input(start_board, tmp_path, kind, nonblocking=nonblocking)
    try:
        guest = receive_guest(board)
        os.write(writer, b"x")
        assert receive_from_uart0(guest, 1) == b"x"
        # Character periods pass with nothing waiting.
        let_pass(board.process.pid, 0.5)
        os.write(writer, b"late bytes\n")
        assert receive_from_uart0(guest, 11) == b"late bytes\n"
    finally:
        os.close(writer)


def test_a_terminal_as_output_file_shows_each_line_as_it_ends(start_board):
    controller, terminal = os.openpty()
    try:
        board = start_board(*settings(**{"zrk_tqb2.UART0.out_file": os.ttyname(terminal)}))
    finally:
        os.close(terminal)
    try:
        send_from_uart0(board, b"hello\n")
        shown = b""

        def line_shown():
            nonlocal shown
            if select.select([controller], [], [], 0)[0]:
                shown += os.read(controller, 64)
            return shown.endswith(b"\n")
        wait_within(line_shown, board.process.pid, "the terminal showed no line's end",
                    look_every=0.01)
        # The terminal ends its lines with a carriage return and a line feed.
        assert shown == b"hello\r\n"
        assert board.process.poll() is None, "shown while the run goes on"
    finally:
        os.close(controller)
