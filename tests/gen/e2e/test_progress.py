"""The clock and the waits of progress.py against processes whose share of a
processor the test sets: one that rests sees the clock run as the wall's,
one that ticks makes no progress; one that shares a core with three others
sees it run at about a quarter of the wall's, however often it is read and
however many threads it runs, and never below its floor; a wait for what a
program busy with something else never brings ends."""

import os
import subprocess
import sys
import time

import pytest

from progress import (FLOOR, WINDOW as CLOCK_WINDOW, ProgramClock, cpu_seconds, timed, wait_on_progress,
                      wait_readable, wait_within)

SPIN = "while True: pass"
# So many threads spinning at once, pinned to the cores given in argv: hashing
# a large buffer lets go of the interpreter's lock, so all can run. The
# buffer is large enough (a hash takes a second or more at a thirty-second
# of a core) that the lock is taken seldom: on a busy core a thread that
# holds it is often preempted, and its waiters then sleep rather than wait
# for a processor, which the clock rightly does not count as the machine's.
SPINNING_THREADS = """import hashlib, os, sys, threading
os.sched_setaffinity(0, {int(core) for core in sys.argv[2:]})
block = bytes(1 << 24)
def spin():
    while True:
        hashlib.sha256(block).digest()
for _ in range(int(sys.argv[1])):
    threading.Thread(target=spin).start()
"""
# Its timers and polls, as an idle program has them: a few percent of a core.
TICK = "import time\nwhile True:\n    sum(range(20000))\n    time.sleep(0.02)"
# A program that waits for nothing but time: however busy the machine, it
# never waits for a processor (a ticking one does, on a busy machine) once
# it has said so.
REST = "import time\nprint('resting', flush=True)\ntime.sleep(600)"
WINDOW = 4.0  # s of the wall clock the clock is read over
READ_FOR = 5.0  # s of the wall clock a crowded program's clock is read over, every 50 ms
# The most of the wall the thread that reads the clock may wait for a
# processor and the reading still judge the clock: past it, what the clock
# lost may be this thread's delays, which the checks allow for.
OWN_WAIT_JUDGED = 0.1
SPINNING_CPU = 0.15  # s of a processor a spinner has run once past its start (which takes about 0.05)


@pytest.fixture
def started():
    """started(code, core=None): a Python process running code, pinned to
    the core when one is given; all are killed at the end."""
    processes = []

    def start(code, core=None, args=(), stdout=None):
        pinned = ["taskset", "-c", str(core)] if core is not None else []
        processes.append(subprocess.Popen([*pinned, sys.executable, "-c", code, *map(str, args)], stdout=stdout))
        return processes[-1].pid
    yield start
    for process in processes:
        process.kill()
        process.wait()


def resting(started):
    """A program running REST, once past its start: a start waits for a
    processor as long as the machine is busy, a rest does not."""
    read, write = os.pipe()
    pid = started(REST, stdout=write)
    os.close(write)
    wait_readable(read, pid, "the resting program did not start")
    os.close(read)
    return pid


def clock_over_wall(pid):
    clock = ProgramClock(pid)
    began, first = time.monotonic(), clock()
    time.sleep(WINDOW)
    return (clock() - first) / (time.monotonic() - began)


def test_the_clock_runs_as_the_wall_for_a_program_that_waits(started):
    assert clock_over_wall(resting(started)) > 0.7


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


# A program busy with something else: its processor time grows, the
# caller's own measure of the work does not.
BUSY_ELSEWHERE = [({"limit": 4}, "spins: not within 4 s of the program's time, though it kept working"),
                  ({"progress": lambda: 0}, "spins: the program did nothing towards it for 3 s")]


@pytest.mark.parametrize("bounds, failure", BUSY_ELSEWHERE, ids=["the limit", "the caller's measure"])
def test_a_program_busy_with_something_else_fails_the_wait(started, bounds, failure):
    with pytest.raises(AssertionError, match=failure):
        wait_on_progress(lambda: False, started(SPIN), "spins", stalled=3, **bounds)


def test_a_program_that_works_makes_progress_until_done(started):
    pid = started(SPIN)
    began = time.monotonic()
    wait_on_progress(lambda: time.monotonic() - began > 6, pid, "spins", stalled=3)


def test_a_span_reads_as_the_time_the_program_could_run(started):
    """A request kept by a resting program reads as long as it was kept;
    one answered by a program that shares its core with three others reads
    as the share it got."""
    _, kept = timed(lambda: time.sleep(2), resting(started))
    assert kept > 1.6
    core = sorted(os.sched_getaffinity(0))[-1]
    crowd = [started(SPIN, core) for _ in range(4)]
    crowded = crowd[-1]
    # Each past its start (which may wait on the disk rather than for a
    # processor) and spinning: a crowd of four, however long that took.
    wait_within(lambda: all(cpu_seconds(pid) >= SPINNING_CPU for pid in crowd), crowded,
                f"the crowd did not each run {SPINNING_CPU} s of a processor")
    ran_before = sum(run_seconds(crowded).values())
    _, kept = timed(lambda: time.sleep(2), crowded)
    ran = sum(run_seconds(crowded).values()) - ran_before
    assert FLOOR * 2 <= kept < 1.0, f"{kept:.2f} s kept over 2 s, where the crowded program ran {ran:.2f} s"


def run_seconds(pid):
    """{thread id: seconds it has run on a processor}."""
    ran = {}
    for thread in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{thread}/schedstat") as schedstat:
            ran[thread] = int(schedstat.read().split()[0]) / 1e9
    return ran


def waited_here():
    """Seconds this thread has waited for a processor."""
    with open("/proc/thread-self/schedstat") as schedstat:
        return int(schedstat.read().split()[1]) / 1e9


# (threads, cores): a fair share of a quarter of a core each, and one of a
# thirty-second, below the clock's floor.
CROWDS = [(8, 2), (32, 1)]


@pytest.mark.parametrize("threads, cores", CROWDS, ids=["8 threads on 2 cores", "32 threads on 1 core"])
def test_the_clock_read_often_keeps_the_least_share_of_a_crowded_program(started, threads, cores):
    usable = sorted(os.sched_getaffinity(0))
    if len(usable) < cores:
        pytest.skip(f"needs {cores} cores")
    pid = started(SPINNING_THREADS, args=(threads, *usable[-cores:]))
    clock = ProgramClock(pid)
    time.sleep(CLOCK_WINDOW * 1.1)  # its threads started, and the clock's first window (at the wall's rate) gone
    ran, began, first, own = run_seconds(pid), time.monotonic(), clock(), waited_here()
    while time.monotonic() - began < READ_FOR:
        time.sleep(0.05)
        clock()
    wall = time.monotonic() - began
    rate = (clock() - first) / wall
    # The clock counts the delays of the thread that reads it too: what the
    # machine kept from this one, it may lose.
    own = (waited_here() - own) / wall
    if own > OWN_WAIT_JUDGED:
        pytest.skip(f"this thread waited {own:.2f} of the wall for a processor: too busy a machine to judge "
                    "the clock by what it read")
    shares = sorted((seconds - ran.get(thread, seconds)) / wall for thread, seconds in run_seconds(pid).items())
    least = shares[-threads]  # of the spinning threads, not the one that waits for them
    assert rate >= 0.9 * max(least, FLOOR) - own, \
        f"{rate:.3f} of the wall's, where its least served thread had {least:.3f} of a core " \
        f"and this thread waited {own:.3f} of the wall for one"
    # A 15 s lock-out reads as more than 2 s unless the machine gave less than 2/15.
    assert 15 * (rate + own) > 2 or least < 2 / 15
    if least < 0.8 * FLOOR:
        assert clock.starved > 0, "the clock ran at its floor unnoticed"
