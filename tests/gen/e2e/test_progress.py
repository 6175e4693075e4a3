"""The clock and the waits of progress.py against processes whose share of a
processor the test sets: one that rests or ticks sees the clock run as the
wall's and makes no progress; one that shares a core with three others
sees it run at about a quarter of the wall's."""

import os
import subprocess
import sys
import time

import pytest

from progress import ProgramClock, wait_on_progress

SPIN = "while True: pass"
# Its timers and polls, as an idle program has them: a few percent of a core.
TICK = "import time\nwhile True:\n    sum(range(20000))\n    time.sleep(0.02)"
WINDOW = 4.0  # s of the wall clock the clock is read over


@pytest.fixture
def started():
    """started(code, core=None): a Python process running code, pinned to
    the core when one is given; all are killed at the end."""
    processes = []

    def start(code, core=None):
        pinned = ["taskset", "-c", str(core)] if core is not None else []
        processes.append(subprocess.Popen([*pinned, sys.executable, "-c", code]))
        return processes[-1].pid
    yield start
    for process in processes:
        process.kill()
        process.wait()


def clock_over_wall(pid):
    clock = ProgramClock(pid)
    began, first = time.monotonic(), clock()
    time.sleep(WINDOW)
    return (clock() - first) / (time.monotonic() - began)


def test_the_clock_runs_as_the_wall_for_a_program_that_waits(started):
    assert clock_over_wall(started(TICK)) > 0.7


def test_the_clock_runs_with_the_share_of_a_core_the_program_gets(started):
    core = sorted(os.sched_getaffinity(0))[-1]
    for _ in range(3):
        started(SPIN, core)
    # A quarter, or less where the machine's own load shares that core too.
    assert clock_over_wall(started(SPIN, core)) < 0.5


def test_a_program_that_only_ticks_makes_no_progress(started):
    pid = started(TICK)
    began = time.monotonic()
    with pytest.raises(AssertionError, match="ticks: the program did nothing towards it for 3 s"):
        wait_on_progress(lambda: time.monotonic() - began > 60, pid, "ticks", stalled=3)


def test_a_program_that_works_makes_progress_until_done(started):
    pid = started(SPIN)
    began = time.monotonic()
    wait_on_progress(lambda: time.monotonic() - began > 6, pid, "spins", stalled=3)
