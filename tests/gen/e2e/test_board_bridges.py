"""The host bridges of the whole board, set up as the README says: scripts
named by the factories' default basenames in the folder that the board's
v_path names, with same-named decoys earlier on Python's search path, and a
guest write through the I/O bridge's window. The scripts record what they
are asked into one log, by who they are."""

import os
import subprocess

from board_program import HEADLESS, NO_TERMINAL_PROGRAMS, settings, start_board  # noqa: F401 - a fixture

# The I/O bridge's window in the board's map: the second 64 KiB from
# 0x4FEE0000; value register i at 0x010 + 4 i.
VIO_VALUE0 = 0x4FEF0000 + 0x010
SCRIPTS = ["velk_vio"] + [f"velk_vsi{index}" for index in range(8)]

SCRIPT = """
def log(*words):
    with open({log!r}, "a") as out:
        out.write(" ".join(str(word) for word in ({who!r}, __name__) + words) + "\\n")
def init():
    log("init")
def wrValue(i, v):
    log("wrValue", i, v)
"""


def test_bridges_run_their_scripts_from_v_path(start_board, tmp_path):
    log = tmp_path / "calls.log"
    scripts, decoys = tmp_path / "scripts", tmp_path / "decoys"
    for folder in (scripts, decoys):
        folder.mkdir()
        for name in SCRIPTS:
            (folder / f"{name}.py").write_text(SCRIPT.format(log=str(log), who=folder.name))
    board = start_board(*settings(**{"zrk_tqb2.v_path": scripts}), env={"PYTHONPATH": str(decoys)})
    assert sorted(log.read_text().splitlines()) == sorted(f"scripts {name} init" for name in SCRIPTS)

    guest = board.guest()
    guest.write32(VIO_VALUE0 + 4 * 5, 40)
    assert log.read_text().splitlines()[-1] == "scripts velk_vio wrValue 5 40"
    # A debugger's read shows the stored register without asking the script.
    assert guest.read32(VIO_VALUE0 + 4 * 5) == 40


ENDING_SCRIPT = """
import atexit
def init():
    atexit.register(lambda: open({log!r}, "a").write(__name__ + " ends\\n"))
"""


def test_scripts_end_with_the_run(program, tmp_path):
    """The program ends without taking its tree apart: each bridge still
    ends its script's interpreter at the end of the run, so that what the
    script leaves for its end (exit handlers, files it holds) happens."""
    log = tmp_path / "ends.log"
    for name in SCRIPTS:
        (tmp_path / f"{name}.py").write_text(ENDING_SCRIPT.format(log=str(log)))
    environment = {key: value for key, value in os.environ.items() if key not in HEADLESS}
    done = subprocess.run([program, *NO_TERMINAL_PROGRAMS, *settings(**{"zrk_tqb2.v_path": tmp_path}),
                           "--run-time", "0"], capture_output=True, text=True, env=environment, timeout=120)
    assert done.returncode == 0, done.stderr
    assert sorted(log.read_text().splitlines()) == sorted(f"{name} ends" for name in SCRIPTS)
