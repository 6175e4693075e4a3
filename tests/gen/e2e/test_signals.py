"""The program interrupted: SIGINT, SIGTERM and SIGHUP end the run cleanly; a
repeat within a second is the same stop, a SIGINT or SIGTERM after that ends
the process at once; SIGPIPE never ends it."""
import os
import pty
import signal
import subprocess
import time

import pytest

from board_program import GuestMemory, NO_TERMINAL_PROGRAMS, settings
from opal_program import LISTENING, OpalClient
from progress import communicate, ended, let_pass, wait_within
from test_board_terminal import CTRL, DATA, TX_ENABLE


def catches(pid, signal_number):
    """Whether the process has a handler for the signal (its SigCgt mask in /proc)."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("SigCgt:"):
                return bool(int(line.split()[1], 16) >> (signal_number - 1) & 1)
    return False


def starting(program, *leading):
    """Yields a function that starts the program (its options after `leading`)
    and waits until it handles SIGINT; then kills what a test left running."""
    started = []

    def start_program(*args, env=None, **popen):
        env = dict(os.environ, SYSTEMC_DISABLE_COPYRIGHT_MESSAGE="1", **(env or {}))
        popen = {"stdout": subprocess.PIPE, "stderr": subprocess.PIPE, **popen}
        process = subprocess.Popen([program, *leading, *args], text=True, env=env, **popen)
        started.append(process)

        def handled():
            assert process.poll() is None, process.communicate()
            return catches(process.pid, signal.SIGINT)
        wait_within(handled, process.pid, "the program never handled SIGINT", look_every=0.01)
        return process

    yield start_program
    for process in started:
        if process.poll() is None:
            process.kill()
            process.wait()


@pytest.fixture
def start(program):
    yield from starting(program)


@pytest.mark.parametrize("signal_number, status", [(signal.SIGINT, 130), (signal.SIGTERM, 143),
                                                   (signal.SIGHUP, 129)])
@pytest.mark.parametrize("wait", [0, 0.5], ids=["during start-up", "while running"])
def test_a_signal_ends_the_run_with_terminate_and_statistics(start, signal_number, status, wait):
    process = start("--statistics")
    let_pass(process.pid, wait)
    process.send_signal(signal_number)
    out, err = communicate(process, within=20)
    assert process.returncode == status, err
    assert "simulated time:" in out
    assert err == ""


@pytest.mark.parametrize("signal_number, status", [(signal.SIGHUP, 129), (signal.SIGTERM, 143)],
                         ids=["a terminal closed under a shell", "timeout's signal to the program and its group"])
def test_a_signal_sent_twice_by_one_event_is_one_stop(start, tmp_path, signal_number, status):
    """A shell whose terminal closes passes its SIGHUP on and the kernel sends
    another when the shell ends, about 2 ms later; `timeout` signals the
    program, then its group. The run ends as after one signal, its checkpoint
    saved."""
    checkpoint = tmp_path / "checkpoint"
    process = start("--save-checkpoint", str(checkpoint))
    let_pass(process.pid, 0.5)
    process.send_signal(signal_number)
    time.sleep(0.002)
    process.send_signal(signal_number)
    out, err = communicate(process, within=60)
    assert process.returncode == status, err
    assert "Checkpoint saved into " in out
    assert checkpoint.is_dir() and any(checkpoint.iterdir())


@pytest.mark.parametrize("second, ended", [(signal.SIGINT, -signal.SIGINT), (signal.SIGTERM, -signal.SIGTERM),
                                           (signal.SIGHUP, 130)], ids=["SIGINT", "SIGTERM", "SIGHUP"])
def test_a_second_sigint_or_sigterm_after_a_second_ends_the_process_at_once(start, second, ended):
    """The stop waits for a start-up step that does not return (3 s without
    processor time); a SIGINT or SIGTERM 1.5 s after the first signal ends
    the process at once, a SIGHUP (a closed terminal) never does."""
    process = start("--trace-plugin", os.environ["ZRK_STALLING_PLUGIN"])
    for line in process.stdout:
        if line == "stalling plug-in: started\n":
            break
    else:
        pytest.fail("the plug-in never started")
    process.send_signal(signal.SIGINT)
    let_pass(process.pid, 1.5)
    process.send_signal(second)
    _, err = communicate(process, within=30)
    assert process.returncode == ended, err


def test_a_closed_output_pipe_is_an_error_not_a_signal(program):
    reader, writer = os.pipe()
    os.close(reader)
    result = subprocess.run([program, "--list-parameters"], stdout=writer, stderr=subprocess.PIPE, timeout=60,
                            check=False, text=True)
    os.close(writer)
    assert result.returncode == 1
    assert result.stderr.splitlines()[-1] in ("error: cannot write standard output",
                                              "error: cannot write standard output: Broken pipe")


@pytest.mark.parametrize("signal_number, status", [(signal.SIGINT, 130), (signal.SIGTERM, 143)])
def test_a_signal_ends_a_start_up_that_does_not_return(start, signal_number, status):
    process = start("--trace-plugin", os.environ["ZRK_STALLING_PLUGIN"])
    for line in process.stdout:
        if line == "stalling plug-in: started\n":
            break
    else:
        pytest.fail("the plug-in never started")
    process.send_signal(signal_number)
    out, err = communicate(process, within=30)
    assert process.returncode == status, err
    assert err == "error: interrupted during start-up\n"


def fill(path):
    """Fills the pipe that path names (through a writer of its own, which
    waits for nothing) until it takes no more."""
    writer = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
    try:
        while True:
            os.write(writer, b"x" * 4096)
    except BlockingIOError:
        pass
    finally:
        os.close(writer)


def full_pipe():
    """A pipe that is full, whose reader stays and reads nothing: (reader, writer)."""
    reader, writer = os.pipe()
    fill(f"/proc/self/fd/{writer}")
    return reader, writer


@pytest.mark.parametrize("signal_number, status", [(signal.SIGINT, 130), (signal.SIGTERM, 143)])
def test_a_signal_ends_a_run_held_in_a_log_write(start, tmp_path, signal_number, status):
    """The log's reader takes nothing: the write that waits is given up and
    reported once, and the run ends as any other, saving its checkpoint."""
    reader, writer = full_pipe()
    try:
        # The first report comes at once, while the platform is built.
        process = start("--log", f"/dev/fd/{writer}", "--save-checkpoint", str(tmp_path / "checkpoint"),
                        env={"GLW_RVX_VERBOSITY_LEVEL": "500"}, pass_fds=(writer,))
        let_pass(process.pid, 1)
        process.send_signal(signal_number)
        out, err = communicate(process, within=60)
    finally:
        os.close(reader)
        os.close(writer)
    assert process.returncode == status, err
    assert err == f"error: could not write to the log file '/dev/fd/{writer}': it took no output for 1 s after the stop\n"
    assert [line for line in out.splitlines() if line.startswith("Checkpoint saved into ")], out


def held_in_start_up(start, *options, **popen):
    """Started with standard output full: the first report, while the
    platform is built, waits. The reader of standard output."""
    reader, writer = full_pipe()
    try:
        process = start(*options, env={"GLW_RVX_VERBOSITY_LEVEL": "500"}, stdout=writer, **popen)
    finally:
        os.close(writer)
    let_pass(process.pid, 1)
    return process, reader


def held_in_the_run(start, *options):
    """Standard output read until the debug server's line, then full: UART0
    sends a character there, and its write waits. The reader of standard
    output."""
    reader, writer = os.pipe()
    uart0 = settings(**{"zrk_tqb2.UART0.out_file": "-", "zrk_tqb2.UART0.unbuffered_output": True})
    try:
        process = start(*options, "--debug-server=0", "--debug-start-stopped", *NO_TERMINAL_PROGRAMS, *uart0,
                        stdout=writer)
    finally:
        os.close(writer)
    with open(reader, closefd=False) as output:
        while not (listening := LISTENING.match(output.readline().rstrip("\n"))):
            assert process.poll() is None, process.communicate()
    fill(f"/proc/{process.pid}/fd/1")
    with OpalClient(listening.group(1), int(listening.group(2)), timeout=30) as client:
        client.register("e2e.guest")
        guest = GuestMemory(client)
        guest.write32(CTRL, TX_ENABLE)
        client.call(1, "simulationTime_run")
        guest.write32(DATA, ord("x"))
        # The character leaves within microseconds of simulated time; the
        # write that takes it then waits.
        let_pass(process.pid, 2)
    return process, reader


@pytest.mark.parametrize("signal_number, status", [(signal.SIGINT, 130), (signal.SIGTERM, 143)])
@pytest.mark.parametrize("held", [held_in_start_up, held_in_the_run], ids=["in start-up", "in the run"])
def test_a_signal_ends_a_run_held_in_a_standard_output_write(start, tmp_path, held, signal_number, status):
    """Standard output's reader stays and takes nothing: the write that waits
    is given up and reported once, and the run ends as any other, saving its
    checkpoint."""
    checkpoint = tmp_path / "checkpoint"
    process, reader = held(start, "--save-checkpoint", str(checkpoint))
    try:
        process.send_signal(signal_number)
        _, err = communicate(process, within=60)
    finally:
        os.close(reader)
    assert process.returncode == status, err
    assert err == "error: cannot write standard output: it took no output for 1 s after the stop\n"
    assert checkpoint.is_dir() and any(checkpoint.iterdir())


def test_a_signal_decides_the_status_of_a_listing_whose_output_it_gave_up(start):
    """A listing to a reader that takes nothing: the stop gives its output up
    and decides the status, as for a run."""
    process, reader = held_in_start_up(start, "--list-parameters")
    try:
        process.send_signal(signal.SIGTERM)
        try:
            _, err = process.communicate(timeout=120)
        except subprocess.TimeoutExpired:
            pytest.fail("the listing never ended at the stop")
    finally:
        os.close(reader)
    assert process.returncode == 143, err
    assert err == "error: cannot write standard output: it took no output for 1 s after the stop\n"


def test_a_sigterm_ends_a_run_whose_standard_output_and_error_share_a_stalled_reader(start, tmp_path):
    """2>&1 into a reader that takes nothing: the line that reports the
    given-up standard output write is given up too, and the run still ends
    as any other."""
    checkpoint = tmp_path / "checkpoint"
    process, reader = held_in_start_up(start, "--save-checkpoint", str(checkpoint), stderr=subprocess.STDOUT)
    try:
        process.send_signal(signal.SIGTERM)
        ended(process, within=60)
    finally:
        os.close(reader)
    assert process.returncode == 143
    assert checkpoint.is_dir() and any(checkpoint.iterdir())


def test_a_closed_terminal_ends_the_run_as_a_sigterm_does(start, tmp_path):
    """SIGHUP: the pending checkpoint is saved and the UART's output file is
    kept, and the status is the signal's."""
    checkpoint = tmp_path / "checkpoint"
    out = tmp_path / "uart0.out"
    process = start("--save-checkpoint", str(checkpoint), *NO_TERMINAL_PROGRAMS,
                    *settings(**{"zrk_tqb2.UART0.out_file": out}))
    let_pass(process.pid, 0.5)
    process.send_signal(signal.SIGHUP)
    output, err = communicate(process, within=60)
    assert process.returncode == 129, err
    assert "Checkpoint saved into " in output
    assert checkpoint.is_dir() and any(checkpoint.iterdir())
    assert out.is_file()


def test_a_closed_terminal_is_no_failure_of_the_run(start, tmp_path):
    """Standard output's terminal closes, then SIGHUP: what the run still
    writes there is given up, once, and the status is the signal's."""
    checkpoint = tmp_path / "checkpoint"
    terminal, standard_output = pty.openpty()
    try:
        process = start("--statistics", "--save-checkpoint", str(checkpoint), stdout=standard_output)
    finally:
        os.close(standard_output)
    let_pass(process.pid, 0.5)
    os.close(terminal)
    process.send_signal(signal.SIGHUP)
    _, err = communicate(process, within=60)
    assert process.returncode == 129, err
    assert err == "error: cannot write standard output: the terminal was closed\n"
    assert checkpoint.is_dir() and any(checkpoint.iterdir())


def test_a_slow_reader_of_standard_output_gets_all_of_it_at_a_stop(start, tmp_path):
    """A reader that takes 4 KiB every 0.3 s is slow, not stalled: after the
    stop it still gets the held character, the statistics and the checkpoint's
    line, and nothing is given up."""
    checkpoint = tmp_path / "checkpoint"
    process, reader = held_in_the_run(start, "--statistics", "--save-checkpoint", str(checkpoint))
    process.send_signal(signal.SIGTERM)
    taken = b""
    with open(reader, "rb", buffering=0) as output:
        while chunk := output.read(4096):
            taken += chunk
            time.sleep(0.3)
    _, err = communicate(process, within=60)
    assert process.returncode == 143, err
    assert err == ""
    text = taken.decode(errors="replace")
    assert "simulated time:" in text
    assert "Checkpoint saved into " in text
