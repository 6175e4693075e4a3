"""Runs ended as users end them, with their tools: a terminal closed under an
interactive shell, `timeout`, `nohup`, a shell's background job; and a
SIGTERM while the program waits for a peer: telnet clients that have not
answered the terminals' negotiation, a debugger that leaves a callback the
program waits for unanswered."""
import fcntl
import os
import pty
import shlex
import signal
import socket
import subprocess
import sys
import termios
import time

import pytest

from board_program import BOARD, CPU0, HEADLESS, NO_TERMINAL_PROGRAMS, TERMINAL, start_board  # noqa: F401
from progress import clock_of, communicate, ended, let_pass, run_to_end, wait_within
from test_signals import catches
from zrkopal import Notification, Request, decode, encode

ENVIRONMENT = {**{name: value for name, value in os.environ.items() if name not in HEADLESS},
               "SYSTEMC_DISABLE_COPYRIGHT_MESSAGE": "1"}
# How long a terminal waits for each answer of a telnet client's negotiation.
ANSWER_WAIT = 2.0


def await_handlers(pid, signal_number=signal.SIGTERM, timeout=30):
    """Waits until the process handles the signal: its handlers are in place."""
    wait_within(lambda: catches(pid, signal_number), pid, f"process {pid} never handled signal {signal_number}",
                within=timeout, look_every=0.01)


def ignores(pid, signal_number):
    """Whether the process ignores the signal (its SigIgn mask in /proc)."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("SigIgn:"):
                return bool(int(line.split()[1], 16) >> (signal_number - 1) & 1)
    return False


def assert_saved(out, checkpoint):
    assert "Checkpoint saved into " in out
    assert checkpoint.is_dir() and any(checkpoint.iterdir())


# Runs the program as a job of the shell and records its status, surviving
# the terminal (its own SIGHUP is caught, so the program gets the default).
WAITER = """import os, signal, subprocess, sys
def record(path, value):
    with open(path + ".new", "w") as file:
        file.write(str(value))
    os.replace(path + ".new", path)
signal.signal(signal.SIGHUP, lambda *_: None)
program = subprocess.Popen(sys.argv[2:])
record(sys.argv[1] + ".pid", program.pid)
record(sys.argv[1], program.wait())
"""


def read_when_there(path, timeout=60):
    """The text of the file once it is there; the processes that write it
    run under a shell, so the wait is read on this test's own clock."""
    wait_within(path.exists, os.getpid(), f"{path} never came", within=timeout)
    return path.read_text()


def test_a_terminal_closed_under_an_interactive_shell_ends_the_run_once(program, tmp_path):
    """The user closes the terminal window in which `bash -i` runs the
    program: bash passes its SIGHUP on to the job and the kernel sends
    another; the run ends with 129 and its checkpoint."""
    waiter, status, checkpoint = tmp_path / "waiter.py", tmp_path / "status", tmp_path / "checkpoint"
    waiter.write_text(WAITER)
    terminal, shell_side = pty.openpty()

    def take_the_terminal():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    shell = subprocess.Popen(["bash", "--norc", "--noprofile", "-i"], stdin=shell_side, stdout=shell_side,
                             stderr=shell_side, preexec_fn=take_the_terminal, env=ENVIRONMENT)
    os.close(shell_side)
    try:
        command = [sys.executable, str(waiter), str(status), program, "--save-checkpoint", str(checkpoint),
                   *NO_TERMINAL_PROGRAMS]
        os.write(terminal, shlex.join(command).encode() + b"\n")
        await_handlers(int(read_when_there(tmp_path / "status.pid")))
        time.sleep(0.5)
    finally:
        os.close(terminal)
    assert read_when_there(status) == "129"
    assert checkpoint.is_dir() and any(checkpoint.iterdir())
    ended(shell, within=60)


@pytest.mark.parametrize("options, status", [((), 124), (("--preserve-status",), 143)])
def test_timeout_ends_the_run_once(program, tmp_path, options, status):
    """coreutils' `timeout` sends SIGTERM to the program, then to its group:
    the status is what `timeout` reports for a program that ended at its
    SIGTERM, and the checkpoint is saved."""
    checkpoint = tmp_path / "checkpoint"
    result = run_to_end(["timeout", *options, "4", program, "--save-checkpoint", str(checkpoint),
                             *NO_TERMINAL_PROGRAMS], capture_output=True, text=True, env=ENVIRONMENT, within=120,
                            check=False)
    assert result.returncode == status, result.stderr
    assert_saved(result.stdout, checkpoint)


def child_of(pid, timeout=30):
    """The first child of the process."""
    found = []

    def children():
        with open(f"/proc/{pid}/task/{pid}/children") as listed:
            found[:] = listed.read().split()
        return found
    wait_within(children, pid, f"process {pid} started no child", within=timeout, look_every=0.01)
    return int(found[0])


@pytest.mark.parametrize("launcher, program_is_a_child, ignored", [
    (["nohup"], False, signal.SIGHUP),
    # Without job control, a shell starts a background job with SIGINT ignored.
    (["sh", "-c", '"$@" & wait $!', "sh"], True, signal.SIGINT),
], ids=["nohup", "a background job of sh"])
def test_a_signal_ignored_at_the_start_stays_ignored(program, tmp_path, launcher, program_is_a_child, ignored):
    """The ignored signal does not end the run; a SIGTERM still does, with its
    checkpoint."""
    checkpoint = tmp_path / "checkpoint"
    process = subprocess.Popen([*launcher, program, "--save-checkpoint", str(checkpoint), *NO_TERMINAL_PROGRAMS],
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True, env=ENVIRONMENT)
    try:
        pid = child_of(process.pid) if program_is_a_child else process.pid
        await_handlers(pid)
        os.kill(pid, ignored)
        let_pass(pid, 1)
        assert process.poll() is None, process.communicate()
        assert ignores(pid, ignored)
        os.kill(pid, signal.SIGTERM)
        out, err = communicate(process, within=60)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    assert process.returncode == 143, err
    assert_saved(out, checkpoint)


def stop_time(program, silent_clients):
    """Seconds of the program's time from a SIGTERM to its end; with
    silent_clients, a client on each terminal that has received the first
    command of the negotiation and answers nothing."""
    process = subprocess.Popen([program, *NO_TERMINAL_PROGRAMS], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True, env=ENVIRONMENT)
    clients = []
    try:
        ports = []
        while len(ports) < len(NO_TERMINAL_PROGRAMS) // 2:
            line = process.stdout.readline()
            assert line, process.communicate()
            if found := TERMINAL.match(line.rstrip("\n")):
                ports.append(int(found.group(2)))
        await_handlers(process.pid)
        if silent_clients:
            clients = [socket.create_connection(("127.0.0.1", port), timeout=30) for port in ports]
            for client in clients:
                assert client.recv(3)[:1] == b"\xff"
        clock = clock_of(process.pid)
        started = clock()
        process.send_signal(signal.SIGTERM)
        _, err = communicate(process, within=60)
        assert process.returncode == 143, err
        return clock() - started
    finally:
        for client in clients:
            client.close()
        if process.poll() is None:
            process.kill()
            process.wait()


def test_a_sigterm_ends_a_run_whose_terminals_wait_for_their_clients_answers(program):
    """Each terminal's client answers nothing: a terminal waits up to 2 s for
    each answer, but a stop cuts the wait short. The stop takes as long as
    without clients, give or take far less than one answer's wait."""
    without_clients = stop_time(program, silent_clients=False)
    with_silent_clients = stop_time(program, silent_clients=True)
    assert with_silent_clients < without_clients + ANSWER_WAIT / 2, (with_silent_clients, without_clients)


@pytest.mark.parametrize("target", [CPU0, f"component.{BOARD}.zrk_tqb2.tqb2_uvo_dmac"],
                         ids=["cpu0", "DMA controller"])
def test_a_sigterm_ends_a_run_held_by_a_callback_a_debugger_leaves_unanswered(start_board, target):
    """A synchronous event buffer's flush waits for its callback's answer; the
    answer time is longer than any run, so only the stop ends the wait."""
    board = start_board(env={"GLW_RVX_OPAL_ANSWER_MS": "10000000000000"})
    debugger = board.client("e2e.silent")
    target = debugger.resolve(target)
    buffer = debugger.call(target, "eventBuffer_create", {"eventStreamInfos": [], "syncEbc": True})["evBufId"]
    debugger.connection.send(encode(Request(debugger.inst_id << 32 | 1, target, "eventBuffer_flush",
                                            {"evBufId": buffer})))
    callback = None
    while not isinstance(callback, (Request, Notification)):
        words = debugger.connection.receive(30)
        assert words is not None, "the flush's callback never came"
        callback = decode(words)
    assert isinstance(callback, Request), callback  # one the flush waits for
    board.process.send_signal(signal.SIGTERM)
    assert ended(board.process, within=60) == 143, board.output
