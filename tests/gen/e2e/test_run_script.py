"""scripts/run.sh started from another folder: it builds in the repository
and starts the program in the caller's folder, so that every relative path
the options name is the caller's. The test runs the script itself only over
a tree that is up to date and with the tree's own settings, so the script's
build has nothing to do; packages are never installed from here."""

import os
import re
import stat

import pytest

from opal_program import ROOT
from progress import run_to_end
from test_cpu_debug_instance import elf_image

BUILD = os.path.join(ROOT, "build")
RUN_SCRIPT = os.path.join(ROOT, "scripts", "run.sh")
TIMEOUT = 120
STEP = re.compile(r"^\[\d+/\d+\] ")
CMAKE_CHECK = re.compile(r"Re-checking globbed directories|Re-running CMake")


def configured_debug_info():
    with open(os.path.join(BUILD, "CMakeCache.txt")) as cache:
        found = re.search(r"^ZRK_DEBUG_INFO:BOOL=(\w+)$", cache.read(), re.MULTILINE)
    return found.group(1) if found else "OFF"


@pytest.fixture
def built_tree(program):
    """The settings under which run.sh finds the tree built; skips when the
    script would build something."""
    if os.path.realpath(program) != os.path.realpath(os.path.join(BUILD, "gen", os.path.basename(program))):
        pytest.skip("scripts/run.sh starts the program of build/, and the tests run another tree's")
    dry_run = run_to_end(["ninja", "-C", BUILD, "-n", "program"], capture_output=True, text=True,
                             within=TIMEOUT, check=False)
    # A dry run always lists CMake's own checks, which keep the tree's cache.
    steps = [line for line in dry_run.stdout.splitlines() if STEP.match(line) and not CMAKE_CHECK.search(line)]
    if dry_run.returncode != 0 or steps:
        pytest.skip("build/ is not up to date: scripts/run.sh would build it")
    return {"ZRK_DEBUG_INFO": configured_debug_info()}


def refusing_installer(folder):
    """A folder whose apt-get and sudo fail, to stand first on PATH."""
    folder.mkdir()
    for name in ("apt-get", "sudo"):
        stub = folder / name
        stub.write_text("#!/bin/sh\necho \"the test installs no packages: $0 $*\" >&2\nexit 1\n")
        stub.chmod(stub.stat().st_mode | stat.S_IXUSR)
    return str(folder)


def test_relative_paths_are_the_callers(built_tree, tmp_path):
    caller = tmp_path / "caller"
    caller.mkdir()
    (caller / "fw.elf").write_bytes(elf_image(0x20000000, b"\x01\x02\x03\x04"))
    (caller / "board.cfg").write_text("zrk_tqb2.UART0.out_file=uart0.txt\n")
    environment = dict(os.environ, SYSTEMC_DISABLE_COPYRIGHT_MESSAGE="1", **built_tree,
                       PATH=refusing_installer(tmp_path / "bin") + os.pathsep + os.environ["PATH"])
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
        environment.pop(name, None)

    done = run_to_end([RUN_SCRIPT, "--load", "fw.elf", "--config", "board.cfg", "--log", "run.log",
                           "--save-checkpoint", "saved", "--run-time", "0.001"],
                          cwd=caller, env=environment, capture_output=True, text=True, within=TIMEOUT,
                          check=False)

    assert done.returncode == 0, f"stdout:\n{done.stdout}\nstderr:\n{done.stderr}"
    assert (caller / "uart0.txt").is_file()
    assert (caller / "run.log").is_file()
    assert (caller / "saved" / "platform.json").is_file()
    for name in ("uart0.txt", "run.log", "saved"):
        assert not os.path.lexists(os.path.join(ROOT, name))
