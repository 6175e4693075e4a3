"""A file that reaches the file-size limit (ulimit -f), the log included, is
a failed write that the program reports, as a full disk is, and the run goes
on: the limit's signal does not end the program."""
import os
import re
import shutil
import subprocess

import pytest

from board_program import settings, start_board  # noqa: F401 - start_board is a fixture
from opal_program import end_process
from test_board_terminal import CTRL, DATA, STATE, TX_ENABLE, TX_FULL, poll_until

LIMIT = 4


def test_a_uart_output_file_at_the_limit_is_reported_and_the_run_goes_on(start_board, tmp_path):
    out = tmp_path / "uart0.out"
    board = start_board(*settings(**{"zrk_tqb2.UART0.out_file": out, "zrk_tqb2.UART0.unbuffered_output": True}),
                        prefix=("prlimit", f"--fsize={LIMIT}", "--"))
    guest = board.guest()
    guest.write32(CTRL, TX_ENABLE)
    board.run(board.client("e2e.run"))
    for byte in b"over the limit":
        poll_until(lambda: not guest.read32(STATE) & TX_FULL, "the transmit holding register", guest.client.clock)
        guest.write32(DATA, byte)
    board.wait_for_line(f"^ERROR: UART0: could not write to output file <{out}>: File too large$")
    assert out.read_bytes() == b"over"
    # Still running and answering; a stop ends it with the status of a run
    # that reported an error.
    assert board.process.poll() is None
    assert guest.read32(CTRL) & TX_ENABLE
    end_process(board.process)
    assert board.process.returncode == 1


def limited(kind, tmp_path):
    """A command prefix that runs the program under the limit `kind`, and a
    checkpoint folder where the limit holds."""
    if kind == "file-size limit":
        return ("prlimit", f"--fsize={LIMIT}", "--"), tmp_path / "checkpoint"
    # A file system of 64 KiB of its own: a tmpfs in a mount namespace of its own.
    namespaces = ("unshare", "--user", "--map-root-user", "--mount")
    if not shutil.which("unshare") or subprocess.run([*namespaces, "true"], check=False).returncode != 0:
        pytest.skip("no user and mount namespaces here")
    disk = tmp_path / "disk"
    disk.mkdir()
    return (*namespaces, "sh", "-c", f'mount -t tmpfs -o size=64k tmpfs "{disk}" && exec "$@"', "sh"), \
        disk / "checkpoint"


@pytest.mark.parametrize("kind, reason", [("file-size limit", "File too large"),
                                          ("full disk", "No space left on device")])
def test_a_checkpoint_the_file_system_refuses_is_one_line_with_the_reason(run, program, tmp_path, kind, reason):
    """The first stream the file system refuses ends the save with one line
    naming the file and the system's reason; the checkpoint is refused at
    restore."""
    prefix, directory = limited(kind, tmp_path)
    result = run(*prefix[1:], program, "--save-checkpoint", str(directory), "--run-time", "0.0001",
                 executable=prefix[0], timeout=60)
    assert result.returncode == 1, result.stderr
    folder = re.escape(str(directory))
    assert re.fullmatch(rf"error: cannot save the checkpoint object '([^']+)' into '{folder}': "
                        rf"cannot write '{folder}/\.\1\.partial/[a-z]+': {reason}\n", result.stderr), result.stderr
    assert "Checkpoint saved" not in result.stdout
    if kind == "file-size limit":  # the full disk goes with its namespace
        restored = run("--restore-checkpoint", str(directory), "--run-time", "0.0001", timeout=60)
        assert restored.returncode == 1
        assert "its folder is missing" in restored.stderr


def test_a_log_at_the_limit_is_an_error_of_the_run(run, program, tmp_path):
    log = tmp_path / "reports.log"
    result = run(f"--fsize={LIMIT}", "--", program, "--log", str(log), "--run-time", "0.001",
                 executable="prlimit", timeout=60)
    assert result.returncode == 1, result.stderr
    assert result.stderr.splitlines() == [f"error: could not write to the log file '{log}': File too large"]
    # The first report, cut at the limit: its simulated time.
    assert log.read_bytes() == b"1 ms"


def test_a_log_write_that_fails_at_the_end_of_the_run_is_an_error_of_the_run(run, program, tmp_path):
    """The limit falls in the last line of the log: the reports of the exit code itself."""
    log = tmp_path / "reports.log"
    env = dict(os.environ, GLW_RVX_VERBOSITY_LEVEL="500")
    whole = run("--log", str(log), "--run-time", "0.001", env=env, timeout=60)
    assert whole.returncode == 0, whole.stderr
    full = log.read_bytes()
    last_line = full.rstrip(b"\n").rsplit(b"\n", 1)[-1]
    limit = len(full) - len(last_line) // 2
    result = run(f"--fsize={limit}", "--", program, "--log", str(log), "--run-time", "0.001",
                 executable="prlimit", env=env, timeout=60)
    assert result.stderr.splitlines() == [f"error: could not write to the log file '{log}': File too large"]
    assert result.returncode == 1
    assert log.read_bytes() == full[:limit]
