"""Runs the program built by CMake (ZRK_PROGRAM) for the end-to-end tests."""
import os
import signal
import subprocess

import pytest


def start_programs_with_default_stop_signals():
    """The program keeps a stop signal ignored when it starts. A test run
    started with one ignored (under `nohup`, as a shell's background job)
    ignores it still, through a handler that does nothing, which the programs
    it starts do not inherit: they start as from a user's terminal."""
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        if signal.getsignal(number) == signal.SIG_IGN:
            signal.signal(number, lambda *_: None)


start_programs_with_default_stop_signals()

from guest_devices import guest, started_guests  # noqa: F401 - fixtures of the device scenarios
from progress import run_to_end
from shares import share_of


def pytest_addoption(parser):
    parser.addoption("--part", metavar="K/N", default=None,
                     help="run the K-th share (from 0) of N of the cases collected: every N-th from the K-th, so that "
                          "a file's costly cases, often side by side, are dealt round the shares")


def pytest_collection_modifyitems(config, items):
    if config.getoption("--part") is None:
        return
    try:
        index, parts = share_of(config.getoption("--part"))
    except ValueError as wrong:
        raise pytest.UsageError(f"--part: {wrong}") from None
    kept = items[index::parts]
    config.hook.pytest_deselected(items=[item for number, item in enumerate(items) if number % parts != index])
    items[:] = kept


@pytest.fixture
def program():
    path = os.environ.get("ZRK_PROGRAM")
    if not path or not os.access(path, os.X_OK):
        pytest.fail("ZRK_PROGRAM does not name the built program")
    return path


@pytest.fixture
def run(program):
    def run_program(*args, executable=None, timeout=120, systemc_banner=False, env=None, **popen):
        """timeout: seconds of the program's time; popen: further arguments of
        subprocess.run (cwd, stdout, preexec_fn, ...)."""
        env = dict(env or os.environ, SYSTEMC_DISABLE_COPYRIGHT_MESSAGE="1")
        if systemc_banner:
            del env["SYSTEMC_DISABLE_COPYRIGHT_MESSAGE"]
        popen.setdefault("stdout", subprocess.PIPE)
        popen.setdefault("stderr", subprocess.PIPE)
        return run_to_end([executable or program, *args], text=True, env=env, within=timeout, **popen)
    return run_program
