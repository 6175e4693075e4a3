"""The clock the end-to-end tests wait on: the program's, not the wall's.

A loaded machine stretches all the program does, so a timeout read on the
wall clock fails a program that did nothing wrong. ProgramClock runs as the
wall clock less the time that the program, or this test, waited for a
processor: a busy machine slows it as much as it slows them, while an idle
program, or one that keeps a debugger waiting with nothing to do, sees it
run as fast as the wall's. Every connection's timeout is read on it (see
program_started), and so is every wait here:

- wait_within(done, program, what, within): for what comes promptly, within
  so many seconds of the program's clock (program: its process id, or a
  client's clock);
- wait_on_progress(done, pid, what): for long work, as long as the program
  works towards it; it fails once the program has rested for a while;
- let_pass(pid, seconds): a window in which something must not happen;
- ended(process), communicate(process) and run_to_end(command): a
  process's end.

Each fails with its `what`, never by running into ctest's timeout."""

import os
import subprocess
import threading
import time

from zrkopal import connection as opal_connection


def cpu_seconds(pid):
    """The processor seconds (user and system) the process has used."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    # utime and stime: the 14th and 15th fields, counted after the name.
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def _waiting_seconds(pids):
    """{(pid, thread id): seconds the thread has waited for a processor}."""
    waited = {}
    for pid in pids:
        try:
            threads = os.listdir(f"/proc/{pid}/task")
        except OSError:  # the process has ended
            continue
        for thread in threads:
            try:
                with open(f"/proc/{pid}/task/{thread}/schedstat") as schedstat:
                    waited[pid, thread] = int(schedstat.read().split()[1]) / 1e9
            except (OSError, IndexError, ValueError):  # the thread has ended
                continue
    return waited


# The clock reads every thread's figures at most this often: a wait that
# looks more often sees it stand meanwhile.
READ_AT_MOST_EVERY = 0.02


class ProgramClock:
    """Seconds as they pass for the program: each moment of the wall clock
    less the share of it that the most delayed thread of the program or of
    this process spent runnable but waiting for a processor. Callable from
    any thread; monotonic."""

    def __init__(self, pid):
        self.pid = pid
        self._pids = (pid, os.getpid())
        self._lock = threading.Lock()
        self._wall, self._waited, self._seconds = time.monotonic(), _waiting_seconds(self._pids), 0.0

    def __call__(self):
        with self._lock:
            wall = time.monotonic()
            if wall - self._wall < READ_AT_MOST_EVERY:
                return self._seconds
            waited = _waiting_seconds(self._pids)
            span = wall - self._wall
            # A thread seen for the first time counts from now.
            delayed = max((seconds - self._waited.get(thread, seconds) for thread, seconds in waited.items()),
                          default=0.0)
            self._seconds += max(0.0, span - delayed)
            self._wall, self._waited = wall, waited
            return self._seconds


_clocks = {}  # port -> the clock of the program serving it
_clocks_by_pid = {}


def program_started(port, pid):
    """From now on a client of the port waits on the clock of the program,
    whose process is pid."""
    clock = _clocks_by_pid.setdefault(pid, ProgramClock(pid))
    _clocks[port] = clock
    return clock


def clock_of(program):
    """The clock of a program given by its process id, or a clock itself
    (a client's: OpalClient.clock)."""
    if callable(program):
        return program
    return _clocks_by_pid.setdefault(program, ProgramClock(program))


def clock_for(host, port):
    """The clock of the program serving the port; the wall clock for a
    server the tests did not start."""
    return _clocks.get(port, time.monotonic)


opal_connection.set_clock(clock_for)

# How often a wait looks again: often enough not to slow a test, rarely
# enough that its own reading of the clock costs nothing.
LOOK_EVERY = 0.05


def wait_within(done, program, what, within=30.0, step=None, look_every=LOOK_EVERY):
    """Waits until done(), calling step() meanwhile; fails with `what` once
    `within` seconds have passed on the program's clock (program: as
    clock_of takes it)."""
    clock = clock_of(program)
    deadline = clock() + within
    while not done():
        if clock() > deadline:
            raise AssertionError(f"{what} (not within {within:.0f} s of the program's time)")
        if step:
            step()
        time.sleep(look_every)


# Less than a working program uses of each second of its clock (at least
# one thread's worth, however loaded the machine), more than an idle one
# (about 0.02, its timers and polls).
STALLED_CPU = 0.2


def wait_on_progress(done, pid, what, stalled=30.0, step=None):
    """Waits until done(), calling step() meanwhile, for as long as the
    program works; fails with `what` once it has used less than STALLED_CPU
    of a core over the last `stalled` seconds of its clock: a loaded
    machine slows the work on the way, it does not stop it, and an idle
    program makes none."""
    clock, window = clock_of(pid), []  # (clock's seconds, the program's processor seconds)
    while not done():
        try:
            now, used = clock(), cpu_seconds(pid)
        except OSError:
            raise AssertionError(f"{what}: the program ended") from None
        window = [sample for sample in window if now - sample[0] <= stalled] + [(now, used)]
        span = now - window[0][0]
        if span >= stalled * 0.95 and used - window[0][1] < STALLED_CPU * span:
            raise AssertionError(f"{what}: the program did nothing towards it for {stalled:.0f} s "
                                 f"({used - window[0][1]:.2f} s of processor time)")
        if step:
            step()
        time.sleep(LOOK_EVERY)


def let_pass(program, seconds):
    """Lets so many seconds of the program's time pass (program: as clock_of
    takes it): the window in which something must not happen (a line, an
    answer, a close, work), as long for the program however loaded the
    machine."""
    clock = clock_of(program)
    until = clock() + seconds
    while clock() < until:
        time.sleep(LOOK_EVERY)


def communicate(process, within=60.0, what="the program did not end", input=None):
    """process.communicate(input): its output and errors once it has
    ended, within so many seconds of its time; else it is killed and the
    wait fails with `what` and what it wrote."""
    clock = clock_of(process.pid)
    deadline = clock() + within
    while True:
        try:
            # Input goes with the first call only: a call again goes on with it.
            return process.communicate(input, timeout=LOOK_EVERY * 5)
        except subprocess.TimeoutExpired:
            input = None
            if clock() > deadline:
                process.kill()
                out, err = process.communicate()
                raise AssertionError(f"{what} within {within:.0f} s of its time; it wrote:\n{out}\n{err}") \
                    from None


def ended(process, within=60.0, what="the program did not end"):
    """The exit status of a process whose output the test does not read,
    once it has ended within so many seconds of its time; else it is
    killed and the wait fails with `what`."""
    clock = clock_of(process.pid)
    deadline = clock() + within
    while True:
        try:
            return process.wait(timeout=LOOK_EVERY * 5)
        except subprocess.TimeoutExpired:
            if clock() > deadline:
                process.kill()
                process.wait()
                raise AssertionError(f"{what} within {within:.0f} s of its time") from None


def run_to_end(command, within=120.0, input=None, capture_output=False, check=False, **popen):
    """subprocess.run(), its timeout `within` read on the process's time."""
    if capture_output:
        popen["stdout"] = popen["stderr"] = subprocess.PIPE
    if input is not None:
        popen["stdin"] = subprocess.PIPE
    process = subprocess.Popen(command, **popen)
    out, err = communicate(process, within, f"{command[0]} did not end", input)
    done = subprocess.CompletedProcess(process.args, process.returncode, out, err)
    if check:
        done.check_returncode()
    return done
