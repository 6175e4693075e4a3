"""Standard output of every kind a user gives it, seen from outside: a run
that writes 3,000 lines (a bridge script's prints, each flushed) writes to
a file or /dev/null with no poll, and to a pipe, FIFO, terminal, terminal's
master side or socket whose reader keeps up with at most about one poll per
300 writes (strace counts the polls that no write which found its reader
behind called for); and a reader of any kind that stops reading never holds
a stop."""
import os
import re
import shutil
import signal
import socket
import subprocess
import threading
import time
import tty

import pytest

from board_program import NO_TERMINAL_PROGRAMS
from progress import communicate, let_pass, run_to_end
from test_signals import start  # noqa: F401 - start is a fixture

LINES = 3000
VERBOSE = {"GLW_RVX_VERBOSITY_LEVEL": "500"}
GIVEN_UP = "error: cannot write standard output: it took no output for 1 s after the stop\n"

# The calls that write output: write(2), and send(2) to a socket, traced as sendto.
WRITES = ("write", "sendto")
# A traced system call of thread PID: "PID name(arguments) = result", or its
# first half ("... <unfinished ...>"), whose result a "resumed" line gives.
CALL = re.compile(r"^(\d+) +(\w+)\((.*)$")
RESUMED = re.compile(r"^(\d+) +<\.\.\. (\w+) resumed>(.*)$")


def drain(fd):
    """Reads fd on a thread of its own, as fast as it can, until its end."""
    def read_all():
        try:
            while os.read(fd, 65536):
                pass
        except OSError:  # a terminal's other side closed
            pass
    thread = threading.Thread(target=read_all, daemon=True)
    thread.start()
    return thread


def raw_terminal():
    """A terminal pair (master side, terminal side), the terminal side raw,
    so that what one side takes is what the other gets, filled or not."""
    master, terminal = os.openpty()
    tty.setraw(terminal)
    return master, terminal


def a_file(tmp_path):
    return os.open(tmp_path / "out.txt", os.O_WRONLY | os.O_CREAT), None


def dev_null(tmp_path):
    return os.open("/dev/null", os.O_WRONLY), None


def a_pipe(tmp_path):
    reader, writer = os.pipe()
    return writer, reader


def a_fifo(tmp_path):
    path = tmp_path / "fifo"
    os.mkfifo(path)
    reader = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    os.set_blocking(reader, True)
    return os.open(path, os.O_WRONLY), reader


def a_terminal(tmp_path):
    master, terminal = raw_terminal()
    return terminal, master


def master_side(waits):
    """A terminal's master side as given: without waiting (O_NONBLOCK, as
    terminal emulators hold it) or waiting, as openpty() makes it."""
    def given(tmp_path):
        master, terminal = raw_terminal()
        os.set_blocking(master, waits)
        return master, terminal
    return given


def a_socket(tmp_path):
    ours, theirs = socket.socketpair()
    return theirs.detach(), ours.detach()


def traced_run(program, tmp_path, given):
    """A run whose bridge script prints LINES lines, each flushed, with
    standard output on what given(tmp_path) makes (written, read), traced:
    (status, standard error, trace lines)."""
    bridges = tmp_path / "bridges"
    bridges.mkdir()
    (bridges / "velk_vio.py").write_text(
        f"def init():\n    for n in range({LINES}):\n        print('velk_vio: line', n, flush=True)\n")
    written, read = given(tmp_path)
    trace = tmp_path / "trace.txt"
    try:
        reader = drain(read) if read is not None else None
        result = run_to_end(
            ["strace", "-f", "-qq", "-e", "trace=write,sendto,poll,ppoll", "-e", "signal=none", "-o", str(trace),
             program, "--run-time", "0.001", "--set", f"zrk_tqb2.v_path={bridges}", *NO_TERMINAL_PROGRAMS],
            within=300, stdout=written, stderr=subprocess.PIPE, text=True,
            env=dict(os.environ, SYSTEMC_DISABLE_COPYRIGHT_MESSAGE="1"))
    finally:
        os.close(written)
    if reader:
        reader.join(timeout=30)
        os.close(read)
    return result.returncode, result.stderr, trace.read_text().splitlines()


def count_output_calls(lines):
    """(writes and sends, polls for output that no write found the reader
    behind for): a write that takes nothing yet (EAGAIN) calls for the poll
    its thread makes next."""
    writes = 0
    unasked = 0
    behind = set()
    for line in lines:
        call = CALL.match(line)
        if call:
            pid, name, rest = call.groups()
            if name in WRITES:
                writes += 1
            elif "events=POLLOUT" in rest:
                unasked += pid not in behind
                behind.discard(pid)
        else:
            call = RESUMED.match(line)
            if not call:
                continue
            pid, name, rest = call.groups()
        if name in WRITES and "= -1 EAGAIN" in rest:
            behind.add(pid)
        elif name in WRITES and "unfinished" not in rest:
            behind.discard(pid)
    return writes, unasked


def test_counting_tells_polls_asked_for_from_polls_before_every_write():
    lines = ["7 write(5, \"a\", 1) = -1 EAGAIN (Resource temporarily unavailable)",
             "7 poll([{fd=5, events=POLLOUT}], 1, 100) = 1 ([{fd=5, revents=POLLOUT}])",
             "7 write(5, \"a\", 1) = 1",
             "7 sendto(4, \"a\", 1, MSG_DONTWAIT|MSG_NOSIGNAL, NULL, 0) = -1 EAGAIN (Resource temporarily unavailable)",
             "7 poll([{fd=4, events=POLLOUT}], 1, 100) = 1 ([{fd=4, revents=POLLOUT}])",
             "8 poll([{fd=6, events=POLLOUT}], 1, 100 <unfinished ...>",
             "7 write(5, \"b\", 1 <unfinished ...>",
             "8 <... poll resumed>) = 1 ([{fd=6, revents=POLLOUT}])",
             "7 <... write resumed>) = -1 EAGAIN (Resource temporarily unavailable)",
             "9 poll([{fd=3, events=POLLIN}], 1, 0) = 0 (Timeout)",
             "7 poll([{fd=5, events=POLLOUT}], 1, 100) = 1 ([{fd=5, revents=POLLOUT}])"]
    assert count_output_calls(lines) == (4, 1)


KINDS = [("a file", a_file), ("/dev/null", dev_null), ("a pipe", a_pipe), ("a FIFO", a_fifo),
         ("a terminal", a_terminal), ("a terminal's master side given without waiting", master_side(waits=False)),
         ("a terminal's master side given waiting", master_side(waits=True)), ("a socket", a_socket)]


@pytest.mark.skipif(shutil.which("strace") is None, reason="strace is not installed")
@pytest.mark.parametrize("given", [given for _, given in KINDS], ids=[name for name, _ in KINDS])
def test_standard_output_whose_reader_keeps_up_is_polled_about_once_per_300_writes(program, tmp_path, given):
    status, err, lines = traced_run(program, tmp_path, given)
    assert status == 0, err
    writes, unasked = count_output_calls(lines)
    assert writes > LINES, "the script's lines were not written one by one"
    if given in (a_file, dev_null):
        assert unasked == 0
    else:
        assert unasked <= writes // 300


def fill(fd):
    """Writes fd (without waiting) until it takes not one byte more; whether
    it took any."""
    took = False
    for chunk in (b"x" * 4096, b"x"):
        try:
            while os.write(fd, chunk):
                took = True
        except BlockingIOError:
            pass
    return took


def filled(given):
    """What given makes, filled through its own description until it takes
    no more, also once what a terminal moves on inside has moved."""
    def made(tmp_path):
        written, read = given(tmp_path)
        waits = os.get_blocking(written)
        os.set_blocking(written, False)
        while fill(written):
            time.sleep(0.2)
        os.set_blocking(written, waits)
        return written, read
    return made


STALLED = [("a FIFO", filled(a_fifo)), ("a terminal", filled(a_terminal)),
           ("a terminal's master side given without waiting", filled(master_side(waits=False))),
           ("a terminal's master side given waiting", filled(master_side(waits=True))),
           ("a socket", filled(a_socket))]


@pytest.mark.parametrize("given", [given for _, given in STALLED], ids=[name for name, _ in STALLED])
def test_a_reader_that_stops_reading_never_holds_a_stop(start, tmp_path, given):
    """Standard output full, its reader still there and reading nothing: the
    first report waits, and one SIGTERM ends the run as any other."""
    written, read = given(tmp_path)
    try:
        process = start(*NO_TERMINAL_PROGRAMS, env=VERBOSE, stdout=written)
        let_pass(process.pid, 1)
        process.send_signal(signal.SIGTERM)
        _, err = communicate(process, within=60)
    finally:
        os.close(written)
        os.close(read)
    assert process.returncode == 143, err
    assert err == GIVEN_UP
