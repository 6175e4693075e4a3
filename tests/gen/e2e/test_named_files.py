"""Files a user names for the program's outputs, as users name them: outputs
on one file share it, whatever the spelling, and none overwrites another; an
output is never one of the run's inputs (refused with one line and status 1,
the input untouched); standard output on a terminal's master side or a
socket, by its own names too; and a standard output the program cannot
write says why."""
import os
import shutil
import socket
import tty

import pytest

from board_program import settings, start_board  # noqa: F401 - start_board is a fixture
from progress import run_to_end, wait_readable
from test_board_terminal import STATE, TX_ENABLE, TX_FULL, UART0, poll_until
from test_hostile_files import elf

RUN = ("--run-time", "0.001")
UART1 = 0x40005000
STOPPED = "Info: /OSCI/SystemC: Simulation stopped by user."


def spelt(path, spelling):
    """Another name of the file at path: itself, with ./ inside, or a link."""
    if spelling == "the same path":
        return str(path)
    if spelling == "./":
        return f"{path.parent}/./{path.name}"
    other = path.parent / f"{spelling}-to-{path.name}"
    if spelling == "symbolic link":
        other.symlink_to(path)
    else:
        os.link(path, other)
    return str(other)


SPELLINGS = ["the same path", "./", "symbolic link", "hard link"]


def send(guest, uart, data):
    """data through the UART at address uart, as a polling driver sends it."""
    guest.write32(uart + 0x8, TX_ENABLE)
    for byte in data:
        poll_until(lambda: not guest.read32(uart + STATE - UART0) & TX_FULL, "the transmit holding register",
                   guest.client.clock)
        guest.write32(uart, byte)


def wait_for_content(board, path, content, timeout=60):
    """Waits until the file at path holds content: a byte leaves a UART a
    character period after the driver gave it."""
    poll_until(lambda: path.read_bytes() == content, f"{content!r} in the file", board.process.pid, timeout)


def unbuffered_output(uart, path):
    return settings(**{f"zrk_tqb2.{uart}.out_file": path, f"zrk_tqb2.{uart}.unbuffered_output": True})


@pytest.mark.parametrize("spelling", SPELLINGS)
def test_the_log_and_a_uart_output_on_one_file_keep_both(start_board, tmp_path, spelling):
    shared = tmp_path / "run.txt"
    shared.write_text("an earlier run's line\n")
    board = start_board("--log", str(shared), *unbuffered_output("UART0", spelt(shared, spelling)))
    guest = board.guest()
    board.run(board.client("e2e.run"))
    send(guest, UART0, b"from the guest\n")
    wait_for_content(board, shared, b"from the guest\n")
    board.stop()
    lines = shared.read_text().splitlines()
    # The log's line of the end comes after the guest's, nothing of the earlier run stays.
    assert lines[0] == "from the guest", lines
    assert lines[-1].endswith(STOPPED), lines


@pytest.mark.parametrize("spelling", SPELLINGS)
def test_two_uarts_on_one_file_write_one_after_the_other(start_board, tmp_path, spelling):
    shared = tmp_path / "uarts.txt"
    shared.write_text("an earlier run's line\n")
    board = start_board(*unbuffered_output("UART0", shared), *unbuffered_output("UART1", spelt(shared, spelling)))
    guest = board.guest()
    board.run(board.client("e2e.run"))
    send(guest, UART0, b"zero\n")
    wait_for_content(board, shared, b"zero\n")
    send(guest, UART1, b"one\n")
    wait_for_content(board, shared, b"zero\none\n")
    send(guest, UART0, b"zero again\n")
    wait_for_content(board, shared, b"zero\none\nzero again\n")
    board.stop()
    assert shared.read_bytes() == b"zero\none\nzero again\n"


# Each makes the input in the folder and answers its path.
def image(folder):
    path = folder / "image.elf"
    path.write_bytes(elf([(0x10000000, 0x10)]))
    return path


def configuration(folder):
    path = folder / "platform.cfg"
    path.write_text("zrk_tqb2.UART0.unbuffered_output=true\n")
    return path


def plugin(folder):
    return shutil.copy(os.environ["ZRK_FREQUENCY_PLUGIN"], folder / "plugin.so")


def text(folder):
    path = folder / "typed.txt"
    path.write_text("typed by the user\n")
    return path


def script(folder):
    """The I/O bridge's script, which the bridge reads from the folder v_path names."""
    path = folder / "velk_vio.py"
    path.write_text("def init():\n    pass\n\n\ndef wrValue(i, v):\n    pass\n")
    return path


def checkpoint(folder):
    """A checkpoint of a short run; the path of its record."""
    saved = run_to_end([os.environ["ZRK_PROGRAM"], *RUN, "--save-checkpoint", str(folder / "saved")],
                           capture_output=True, within=60, check=True)
    assert b"Checkpoint saved" in saved.stdout
    return folder / "saved" / "platform.json"


LOG_REFUSED = "error: cannot write the log file '{F}': {WHY}"
OUTPUT_REFUSED = "error: cannot write the output file '{F}': {WHY}"


@pytest.mark.parametrize("make, input_options, output_options, line", [
    (image, ["--load", "{F}"], ["--log", "{F}"], LOG_REFUSED),
    (image, ["--load", "cpu1={F}"], ["--log", "{F}"], LOG_REFUSED),
    (configuration, ["--config", "{F}"], ["--log", "{F}"], LOG_REFUSED),
    (plugin, ["--trace-plugin", "{F}"], ["--log", "{F}"], LOG_REFUSED),
    (checkpoint, ["--restore-checkpoint", "{D}/saved"], ["--log", "{F}"], LOG_REFUSED),
    (text, ["--set", "zrk_tqb2.UART0.in_file={F}"], ["--set", "zrk_tqb2.UART0.out_file={F}"], OUTPUT_REFUSED),
    (text, ["--set", "zrk_tqb2.UART0.in_file={F}"], ["--set", "zrk_tqb2.UART2.out_file={F}"], OUTPUT_REFUSED),
    (text, ["--set", "zrk_tqb2.UART1.in_file={F}"], ["--log", "{F}"], OUTPUT_REFUSED),
    (script, ["--set", "zrk_tqb2.v_path={D}"], ["--log", "{F}"], OUTPUT_REFUSED),
], ids=["--load", "--load for another instance", "--config", "--trace-plugin", "--restore-checkpoint",
        "one UART's in_file and out_file", "a UART's in_file, another's out_file", "a UART's in_file and the log",
        "a script and the log"])
def test_an_output_that_is_one_of_the_run_s_inputs_is_refused_untouched(run, tmp_path, make, input_options,
                                                                        output_options, line):
    path = make(tmp_path)
    before = path.read_bytes()
    fill = {"{F}": str(path), "{D}": str(tmp_path), "{WHY}": "it is one of the run's inputs"}

    def filled(text):
        for name, value in fill.items():
            text = text.replace(name, value)
        return text
    result = run(*map(filled, input_options), *map(filled, output_options), *RUN, timeout=60)
    assert result.returncode == 1, result.stderr
    assert result.stderr.splitlines() == [filled(line)]
    assert path.read_bytes() == before


def read_to(fd, wanted=None):
    """What fd gives once `wanted` is among it (a terminal's reader, which
    sees no end while the test holds the other side), else until its end.
    A program that has ended wrote it all: the wait is for this test's turn
    and the kernel's."""
    got = b""
    while wanted is None or wanted not in got:
        wait_readable(fd, os.getpid(), f"the reader got {got!r} and no more", within=30)
        chunk = os.read(fd, 65536)
        if not chunk:
            break
        got += chunk
    assert wanted is None or wanted in got, f"the reader got {got!r} and then the end"
    return got


def test_standard_output_on_a_terminal_s_master_side_reaches_its_reader(run):
    """A program run by a terminal emulator or an expect-like tool whose
    reader is the terminal's other side."""
    controller, terminal = os.openpty()
    try:
        tty.setraw(terminal)
        result = run("--version", stdout=controller, timeout=60)
        shown = read_to(terminal, b"SystemC export layer")
    finally:
        os.close(controller)
        os.close(terminal)
    assert result.returncode == 0, result.stderr
    assert b"SystemC export layer" in shown


@pytest.mark.parametrize("name", ["/dev/stdout", "/dev//stdout", "/proc/self/fd/1"])
@pytest.mark.parametrize("option", ["--log", "UART0.out_file"])
def test_standard_output_given_as_a_socket_is_written_by_its_names(run, option, name):
    """As a service manager's journal, inetd or socat give standard output."""
    ours, theirs = socket.socketpair()
    args = ["--log", name] if option == "--log" else ["--set", f"zrk_tqb2.UART0.out_file={name}"]
    try:
        result = run(*args, *RUN, stdout=theirs.fileno(), timeout=60)
        theirs.close()
        shown = read_to(ours.fileno()).decode()
    finally:
        ours.close()
        theirs.close()
    assert result.returncode == 0, result.stderr
    assert "Listening for serial connection" in shown
    if option == "--log":
        assert f"1 ms: {STOPPED}" in shown.splitlines()


def stdout_closed():
    os.close(1)


def stdout_read_only():
    os.dup2(os.open("/dev/null", os.O_RDONLY), 1)


@pytest.mark.parametrize("make", [stdout_closed, stdout_read_only], ids=["closed", "open only for reading"])
def test_a_standard_output_that_takes_nothing_says_why(run, make):
    result = run("--version", preexec_fn=make, timeout=60)
    assert result.returncode == 1
    assert result.stderr == "error: cannot write standard output: Bad file descriptor\n"
