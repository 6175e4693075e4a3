"""Images and files that would hang or flood the program: ELF bombs, a FIFO or a
folder where a file belongs, names with control bytes. Each ends start-up or the
run with one clear line and status 1, within the timeout. What a user may name
for a stream instead of a file (a device, a pipe or FIFO with its peer) is
taken."""
import os
import re
import socket
import struct
import sys

import pytest

from board_program import settings, start_board  # noqa: F401 - start_board is a fixture
from progress import ended, let_pass
from test_board_terminal import CTRL, DATA, RX_ENABLE, STATE, TX_ENABLE, TX_FULL, poll_until, receive_from_uart0

RUN = ("--run-time", "0.001")
CPU0 = "ERROR: ZRK_TQB2_Tessel_Z44_UVO.cpu0: cannot load"
EOT = b"\x04"


def elf(segments):
    """A 32-bit little-endian executable with one PT_LOAD program header per
    (address, memory size) and no bytes from the file."""
    header = b"\x7fELF" + bytes([1, 1, 1]) + bytes(9)
    header += struct.pack("<HHIIIIIHHHHHH", 2, 40, 1, 0, 52, 0, 0, 52, 32, len(segments) & 0xFFFF, 40, 0, 0)
    table = b"".join(struct.pack("<IIIIIIII", 1, 0, address, address, 0, size, 7, 4096)
                     for address, size in segments)
    return header + table


def only_error_line(result):
    errors = result.stderr.strip().splitlines()
    assert len(errors) == 1, result.stderr
    return errors[0]


@pytest.mark.parametrize("segments, reason", [
    ([(0x10000000, 16 << 20)] * 65535, None),
    ([(0x10000000, 16 << 20)] * 1000, "the segments need 0x3e8000000 bytes, more than the 0x100000000 of the address space"),
    ([(0x10000000, 0x2000), (0x10001000, 0x10)], "segments 0 and 1 overlap"),
], ids=["65535 segments", "1000 x 16 MiB", "two overlapping"])
def test_an_elf_bomb_is_refused_before_anything_is_written(run, tmp_path, segments, reason):
    image = tmp_path / "bomb.elf"
    image.write_bytes(elf(segments))
    result = run("--load", str(image), *RUN, timeout=60)
    assert result.returncode == 1
    line = only_error_line(result)
    assert line.startswith(f"{CPU0} '{image}': "), line
    if reason:
        assert line == f"{CPU0} '{image}': {reason}"


def test_a_fifo_as_image_is_refused_at_once(run, tmp_path):
    fifo = tmp_path / "image.elf"
    os.mkfifo(fifo)
    result = run("--load", str(fifo), *RUN, timeout=60)
    assert result.returncode == 1
    assert only_error_line(result) == f"{CPU0} '{fifo}': not a regular file"


def test_an_image_name_reaches_the_terminal_escaped(run, tmp_path):
    image = tmp_path / "image\x1b]0;owned\x07.elf"
    result = run("--load", str(image), *RUN, timeout=60)
    assert result.returncode == 1
    assert only_error_line(result) == f"{CPU0} '{tmp_path}/image\\x1b]0;owned\\x07.elf': No such file or directory"


def uart_error(kind, name, mode):
    return f"ERROR: UART0: could not open {kind} file <{name}> for {mode}"


def unix_socket(path):
    listener = socket.socket(socket.AF_UNIX)
    listener.bind(str(path))
    return listener


@pytest.mark.parametrize("parameter, make, kind, mode, reason", [
    ("in_file", os.mkfifo, "input", "reading", "it is a FIFO nobody writes to"),
    ("in_file", os.mkdir, "input", "reading", "it is a directory"),
    ("in_file", unix_socket, "input", "reading", "it is a socket"),
    ("out_file", os.mkfifo, "output", "writing", "it is a FIFO nobody reads"),
    ("out_file", os.mkdir, "output", "writing", "it is a directory"),
    ("out_file", unix_socket, "output", "writing", "it is a socket"),
    ("out_file", lambda path: None, "output", "writing", "No such file or directory"),
], ids=["FIFO without writer as input", "folder as input", "socket as input", "FIFO without reader as output",
        "folder as output", "socket as output", "output in a missing folder"])
def test_a_uart_file_that_is_no_file_is_an_error_with_its_reason(run, tmp_path, parameter, make, kind, mode,
                                                                  reason):
    made = make(tmp_path / "uart")
    # Where nothing was made, the name is one in a folder that does not exist.
    path = tmp_path / "uart" if os.path.lexists(tmp_path / "uart") else tmp_path / "uart" / "out"
    result = run("--set", f"zrk_tqb2.UART0.{parameter}={path}", *RUN, timeout=60)
    if made:
        made.close()
    assert result.returncode == 1
    assert f"{uart_error(kind, path, mode)}: {reason}" in result.stderr.splitlines(), result.stderr


def fifo_with_reader(path):
    """A FIFO at path with a reader that never blocks; returns the reader."""
    os.mkfifo(path)
    return os.open(path, os.O_RDONLY | os.O_NONBLOCK)


def read_all(reader):
    chunks = []
    while chunk := os.read(reader, 65536):
        chunks.append(chunk)
    return b"".join(chunks)


def test_a_uart_input_file_may_be_a_device(run):
    result = run("--set", "zrk_tqb2.UART0.in_file=/dev/null", *RUN, timeout=60)
    assert result.returncode == 0, result.stderr
    assert "could not open" not in result.stderr


def lines_until_the_end(board, timeout=60):
    """Every line the board wrote, once it has ended."""
    ended(board.process, within=timeout)
    return board.all_output()


def send_from_uart0(board, data):
    """Runs the board and sends data through UART0 as a polling driver does."""
    guest = board.guest()
    guest.write32(CTRL, TX_ENABLE)
    board.run(board.client("e2e.run"))
    for byte in data:
        poll_until(lambda: not guest.read32(STATE) & TX_FULL, "the transmit holding register", guest.client.clock)
        guest.write32(DATA, byte)


def uart0_output(path):
    return settings(**{"zrk_tqb2.UART0.out_file": path, "zrk_tqb2.UART0.unbuffered_output": True})


@pytest.mark.parametrize("kind", ["device", "FIFO with a reader"])
def test_a_uart_output_file_takes_what_the_guest_sends(start_board, tmp_path, kind):
    path = "/dev/null" if kind == "device" else tmp_path / "uart"
    reader = fifo_with_reader(path) if kind != "device" else None
    try:
        # The end-of-transmission character ends the run.
        board = start_board(*uart0_output(path), *settings(**{"zrk_tqb2.UART0.shutdown_on_eot": True}))
        send_from_uart0(board, b"x" + EOT)
        lines = lines_until_the_end(board)
        assert board.process.returncode == 0, lines
        assert not [line for line in lines if "could not" in line]
        if reader is not None:
            assert read_all(reader) == b"x" + EOT
    finally:
        if reader is not None:
            os.close(reader)


def stdin_pipe_holding(text):
    """A command prefix that starts the program with text waiting in a pipe
    on its standard input, the pipe's writer gone."""
    script = ("import os, sys\nreader, writer = os.pipe()\nos.write(writer, sys.argv[1].encode())\n"
              "os.close(writer)\nos.dup2(reader, 0)\nos.execv(sys.argv[2], sys.argv[2:])")
    return (sys.executable, "-c", script, text)


def test_a_uart_input_file_may_be_standard_input_from_a_pipe(start_board):
    board = start_board(*settings(**{"zrk_tqb2.UART0.in_file": "/dev/stdin", "zrk_tqb2.UART0.rx_overrun_mode": 1}),
                        prefix=stdin_pipe_holding("hello\n"))
    guest = board.guest()
    guest.write32(CTRL, RX_ENABLE)
    board.run(board.client("e2e.run"))
    assert receive_from_uart0(guest, 6) == b"hello\n"
    assert not [line for line in board.output if "could not" in line]


@pytest.mark.parametrize("kind", ["pipe", "FIFO"])
@pytest.mark.parametrize("target", ["UART output", "log"])
def test_an_output_whose_reader_leaves_is_reported_and_sigterm_ends_the_run(start_board, tmp_path, target, kind):
    """The reader leaves after start-up: the next write fails and is
    reported once, and a SIGTERM still ends the run, saving its checkpoint."""
    if kind == "pipe":
        reader, writer = os.pipe()
        path = f"/proc/{os.getpid()}/fd/{writer}"
    else:
        path, writer = tmp_path / "output", None
        reader = fifo_with_reader(path)
    options = ["--log", str(path)] if target == "log" else uart0_output(path)
    try:
        board = start_board("--save-checkpoint", str(tmp_path / "checkpoint"), *options)
    finally:
        for end in (reader, writer):
            if end is not None:
                os.close(end)
    if target == "log":
        reported = f"error: could not write to the log file '{path}': Broken pipe"
    else:
        send_from_uart0(board, b"x")
        reported = f"ERROR: UART0: could not write to output file <{path}>: Broken pipe"
        board.wait_for_line(f"^{re.escape(reported)}$")
    board.process.terminate()
    lines = lines_until_the_end(board)
    assert board.process.returncode == 1, lines
    assert lines.count(reported) == 1, lines
    assert [line for line in lines if line.startswith("Checkpoint saved into ")], lines


def full_fifo(path):
    """A FIFO at path that is full, with a reader that stays and reads
    nothing; returns the reader."""
    reader = fifo_with_reader(path)
    writer = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
    try:
        while True:
            os.write(writer, b"x" * 4096)
    except BlockingIOError:
        pass
    finally:
        os.close(writer)
    return reader


def test_a_sigterm_ends_a_run_held_in_a_uart_write_to_a_reader_that_takes_nothing(start_board, tmp_path):
    """The write that waits is given up and reported once, and the run ends
    as any other, saving its checkpoint. (The log's case is in test_signals.py.)"""
    path = tmp_path / "output"
    reader = full_fifo(path)
    try:
        board = start_board("--save-checkpoint", str(tmp_path / "checkpoint"), *uart0_output(path))
        send_from_uart0(board, b"x")
        # The character leaves within microseconds of simulated time; the
        # write that takes it then waits.
        let_pass(board.process.pid, 2)
        board.process.terminate()
        lines = lines_until_the_end(board)
    finally:
        os.close(reader)
    assert board.process.returncode == 143, lines
    reported = f"WARNING: UART0: could not write to output file <{path}>: it took no output for 1 s after the stop"
    assert lines.count(reported) == 1, lines
    assert [line for line in lines if line.startswith("Checkpoint saved into ")], lines


# What a short run logs.
STOPPED = b"Info: /OSCI/SystemC: Simulation stopped by user."


def test_the_log_may_be_a_pipe(run):
    reader, writer = os.pipe()
    try:
        result = run("--log", f"/dev/fd/{writer}", *RUN, pass_fds=(writer,), timeout=60)
        os.close(writer)
        assert result.returncode == 0, result.stderr
        assert result.stderr == ""
        assert STOPPED in read_all(reader)
    finally:
        os.close(reader)


def test_the_log_may_be_a_fifo_with_a_reader(run, tmp_path):
    reader = fifo_with_reader(tmp_path / "log")
    try:
        result = run("--log", str(tmp_path / "log"), *RUN, timeout=60)
        assert result.returncode == 0, result.stderr
        assert result.stderr == ""
        assert STOPPED in read_all(reader)
    finally:
        os.close(reader)


def test_the_log_on_a_full_device_is_an_error_of_the_run(run):
    result = run("--log", "/dev/full", *RUN, timeout=60)
    assert result.returncode == 1
    assert only_error_line(result) == "error: could not write to the log file '/dev/full': No space left on device"


def test_a_log_pipe_nobody_reads_is_refused_at_once(run):
    reader, writer = os.pipe()
    os.close(reader)
    try:
        result = run("--log", f"/dev/fd/{writer}", *RUN, pass_fds=(writer,), timeout=60)
    finally:
        os.close(writer)
    assert result.returncode == 1
    assert only_error_line(result) == f"error: cannot write the log file '/dev/fd/{writer}': it is a pipe nobody reads"
