"""GLINTRUN_FASTRAM turns the fast RAM on for a run: a configuration file it
cannot take ends the run with its messages and status 1, at once."""
import os

import pytest

RUN = ("--run-time", "0.001")


def holding(content):
    return lambda path: path.write_text(content)


# Only a regular file of at most 4 MiB is read.
@pytest.mark.parametrize("variable, make, messages", [
    ("bad.cfg", holding("+ 4000000 4000000\nx\n"),
     ["FastRAM: ERROR - Line 2, Unrecognised code 'x'",
      "FastRAM: ERROR - exit because of configuration failure in 'bad.cfg'"]),
    ("1", None, ["FastRAM: ERROR - Could not open 'FastRAM.cfg': No such file or directory"]),
    ("folder", os.mkdir, ["FastRAM: ERROR - Could not open 'folder': not a regular file"]),
    ("fifo", os.mkfifo, ["FastRAM: ERROR - Could not open 'fifo': not a regular file"]),
    ("/dev/zero", None, ["FastRAM: ERROR - Could not open '/dev/zero': not a regular file"]),
    ("/dev/urandom", None, ["FastRAM: ERROR - Could not open '/dev/urandom': not a regular file"]),
    ("/proc/self/mem", None, ["FastRAM: ERROR - Could not read '/proc/self/mem': Input/output error"]),
    ("big.cfg", holding("#" * (4 << 20) + "\n"),
     ["FastRAM: ERROR - Could not read 'big.cfg': larger than 4194304 bytes"]),
], ids=["a bad line", "no FastRAM.cfg", "a folder", "a FIFO without writer", "/dev/zero", "/dev/urandom",
        "a file that cannot be read", "over 4 MiB"])
def test_a_configuration_mistake_ends_the_run(run, tmp_path, variable, make, messages):
    if make is not None:
        make(tmp_path / variable)
    # A run that hangs instead of ending fails on the timeout.
    result = run(*RUN, cwd=tmp_path, env={**os.environ, "GLINTRUN_FASTRAM": variable}, timeout=30)
    assert result.returncode == 1, result.stderr
    assert result.stderr.splitlines() == messages


def test_a_good_configuration_runs(run, tmp_path):
    (tmp_path / "FastRAM.cfg").write_text("T\n+ 0 4000000\nM ALL\n")
    result = run(*RUN, cwd=tmp_path, env={**os.environ, "GLINTRUN_FASTRAM": "on"}, timeout=60)
    assert result.returncode == 0, result.stderr
    assert "FastRAM: CONSTRUCTED" in result.stdout.splitlines()
    assert "FastRAM: Add range 0x00_00000000...00_03ffffff" in result.stdout.splitlines()

