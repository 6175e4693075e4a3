"""The clock the end-to-end tests wait on: the program's, not the wall's.

A loaded machine stretches all the program does, so a timeout read on the
wall clock fails a program that did nothing wrong. ProgramClock runs as the
wall clock less the time that the program, or this test, waited for a
processor: a busy machine slows it as much as it slows them, while an idle
program, or one that keeps a debugger waiting with nothing to do, sees it
run as fast as the wall's. Every connection's timeout is read on it (see
program_started), and so is every wait here.

What it promises: over any second or more, it runs at least at the share
of a processor that the least served thread of the program got while it
could run (on C cores shared fairly by N runnable threads, C/N), however
often it is read, and never slower than 1/20 of the wall's. So a wall span
W reads as at least W times that share: a 15 s lock-out beside 8 threads
spinning on 2 cores reads as more than 2 s, and reads as less only where
the machine gave the program less than 2/15 of a core. Every wait thus
ends within 20 times its span of the wall clock, and one that fails while
the program was starved below 1/20 says so.

- wait_within(done, program, what, within): for what comes promptly, within
  so many seconds of the program's clock (program: its process id, or a
  client's clock);
- wait_on_progress(done, pid, what, progress=None): for long work, as long
  as the program works towards it (by the caller's measure, else its
  processor time); it fails once that rests for a while, and once it has
  taken ten times that however busy the program is;
- wait_readable(source, program, what, within): wait_within for a socket's
  or a descriptor's bytes;
- let_pass(pid, seconds): a window in which something must not happen;
- settle(pid): until the program rests, as what closed connections or a
  crowd's gathering started ends;
- timed(action, program): how long an action took of the program's time,
  for what must be prompt (a newcomer served);
- MainThreadWork(pid): how long the program's simulation thread has worked
  since, however long the wait for it was for the one who asked;
- ended(process), communicate(process) and run_to_end(command): a
  process's end.

Each fails with its `what`, never by running into ctest's timeout."""

import os
import select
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


def _waiting_seconds(pids, threads_of=None):
    """{(pid, thread id): seconds the thread has waited for a processor};
    threads_of: {pid: the thread ids to read} where not all of its."""
    return _thread_seconds(pids, 1, threads_of)


def _thread_seconds(pids, field, threads_of=None):
    """{(pid, thread id): seconds} of a field of each thread's schedstat:
    0, the time it ran; 1, the time it waited for a processor."""
    seconds = {}
    for pid in pids:
        try:
            threads = (threads_of or {}).get(pid) or os.listdir(f"/proc/{pid}/task")
        except OSError:  # the process has ended
            continue
        for thread in threads:
            try:
                with open(f"/proc/{pid}/task/{thread}/schedstat") as schedstat:
                    seconds[pid, thread] = int(schedstat.read().split()[field]) / 1e9
            except (OSError, IndexError, ValueError):  # the thread has ended
                continue
    return seconds


class MainThreadWork:
    """The processor seconds that a process's main thread (the program's
    simulation thread, which serves instance 0, the cores and the devices)
    has run since this was made: what it worked meanwhile, however loaded
    the machine; neither its waits for a processor nor its sleep count, nor
    the time the one who reads this took to get to it."""

    def __init__(self, pid):
        self._pid = pid
        self._began = self._ran()

    def _ran(self):
        return sum(_thread_seconds((self._pid,), 0, {self._pid: [str(self._pid)]}).values())

    def __call__(self):
        return self._ran() - self._began


# Each thread's delay is measured over windows at least this long: over a
# short one the most delayed of many runnable threads is nearly always one
# that waited throughout, and a clock read often would all but stop.
WINDOW = 1.0
# The clock never runs slower than this share of the wall's, so every wait
# ends in bounded wall time; a wait that fails while the clock ran at it
# says the machine starved the program.
FLOOR = 1 / 20


class ProgramClock:
    """Seconds as they pass for the program: over each window of the wall
    clock of at least WINDOW seconds, the share of it that the most delayed
    thread of the program or of this process ran or slept rather than
    waited for a processor, and never less than FLOOR of it. Within a
    window it runs at the rate of the last one. Callable from any thread;
    monotonic; how often it is read does not change its rate (the module's
    docstring gives what it promises)."""

    def __init__(self, pid):
        self.pid = pid
        self._pids = (pid, os.getpid())
        self._lock = threading.Lock()
        self._wall, self._waited = time.monotonic(), _waiting_seconds(self._pids)
        self._seconds = self._given = 0.0  # at the window's start; the last reading given
        self._rate = 1.0  # of the last window
        self.starved = 0.0  # seconds of the clock that ran at FLOOR

    def __call__(self):
        with self._lock:
            wall = time.monotonic()
            span = wall - self._wall
            if span >= WINDOW:
                waited = _waiting_seconds(self._pids)
                # A thread seen for the first time counts from now.
                delayed = max((seconds - self._waited.get(thread, seconds) for thread, seconds in waited.items()),
                              default=0.0)
                share = 1.0 - delayed / span
                self._rate = min(1.0, max(FLOOR, share))
                if share < FLOOR:
                    self.starved += span * FLOOR
                self._seconds += span * self._rate
                self._wall, self._waited, span = wall, waited, 0.0
            self._given = max(self._given, self._seconds + span * self._rate)
            return self._given


def starved_note(clock, starved_before):
    """What a failed wait adds where the machine starved the program
    meanwhile (starved_before: clock.starved as the wait began)."""
    starved = getattr(clock, "starved", 0.0) - starved_before
    if starved <= 0:
        return ""
    return (f"; the machine gave the program less than {FLOOR:.0%} of a processor "
            f"for {starved / FLOOR:.0f} s of the wall clock meanwhile")


def timed(action, program):
    """action()'s result and the seconds of the program's time it took
    (program: its process id, or a clock as clock_for gives; the wall's
    seconds for a server the tests did not start). Its time is the wall
    clock's span less the longest any thread of the program, or the thread
    that runs action, waited for a processor meanwhile, and at least FLOOR
    of the span: read over exactly the span, however short, where the
    clock's rate is its last window's. A prompt answer on a loaded machine
    so reads as prompt, while a request kept waiting, by a program that
    rests or that works for others, reads as long as it was kept."""
    pid = getattr(program, "pid", program)
    if not isinstance(pid, int):
        began = time.monotonic()
        return action(), time.monotonic() - began
    threads_of = {os.getpid(): [str(threading.get_native_id())]}
    pids = (pid, os.getpid())
    began, waited_before = time.monotonic(), _waiting_seconds(pids, threads_of)
    result = action()
    span, waited = time.monotonic() - began, _waiting_seconds(pids, threads_of)
    # A thread that began meanwhile counts from its start.
    delayed = max((seconds - waited_before.get(thread, 0.0) for thread, seconds in waited.items()), default=0.0)
    return result, max(span - delayed, span * FLOOR)


_clocks = {}  # port -> the clock of the program serving it
_clocks_by_pid = {}


def program_started(port, pid):
    """From now on a client of the port waits on the clock of the program,
    whose process is pid."""
    _clocks[port] = clock_of(pid)
    return _clocks[port]


def clock_of(program):
    """The clock of a program given by its process id, or a clock itself
    (a client's: OpalClient.clock)."""
    if callable(program):
        return program
    if program not in _clocks_by_pid:  # made once: a new clock reads every thread's delay
        _clocks_by_pid[program] = ProgramClock(program)
    return _clocks_by_pid[program]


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
    deadline, starved = clock() + within, getattr(clock, "starved", 0.0)
    while not done():
        if clock() > deadline:
            raise AssertionError(f"{what} (not within {within:.0f} s of the program's time"
                                 f"{starved_note(clock, starved)})")
        if step:
            step()
        time.sleep(look_every)


# Less than a working program uses of each second of its clock (at least
# one thread's worth, however loaded the machine), more than an idle one
# (about 0.02, its timers and polls).
STALLED_CPU = 0.2


def wait_on_progress(done, pid, what, stalled=30.0, step=None, progress=None, limit=None, look_every=LOOK_EVERY):
    """Waits until done(), calling step() meanwhile, for as long as the
    program works towards it; fails with `what` once its progress over the
    last `stalled` seconds of its clock falls short, and in any case once
    `limit` of them (10 x stalled) have passed: a loaded machine slows the
    work on the way, it does not stop it, and an idle program makes none.

    progress, where the caller can say what brings done() closer (answers
    or questions counted, the processor seconds of the thread that does
    the work): a measure that grows with it, and any growth counts. Without
    it, the program's processor time counts, at least STALLED_CPU of a core,
    which a program busy with something else (running simulated time, a
    spinning fault) also meets: the limit ends that wait. A step that waits
    for done() itself (on a condition) may set look_every to 0."""
    measure = progress or (lambda: cpu_seconds(pid))
    limit = stalled * 10 if limit is None else limit
    clock = clock_of(pid)
    began, starved = clock(), getattr(clock, "starved", 0.0)
    window = []  # (clock's seconds, the measure)
    while not done():
        try:
            now, made = clock(), measure()
        except OSError:
            raise AssertionError(f"{what}: the program ended") from None
        window = [sample for sample in window if now - sample[0] <= stalled] + [(now, made)]
        span = now - window[0][0]
        grew = made - window[0][1]
        if span >= stalled * 0.95 and (grew <= 0 if progress else grew < STALLED_CPU * span):
            measured = "its progress did not grow" if progress else f"{grew:.2f} s of processor time"
            raise AssertionError(f"{what}: the program did nothing towards it for {stalled:.0f} s "
                                 f"({measured}){starved_note(clock, starved)}")
        if now - began > limit:
            raise AssertionError(f"{what}: not within {limit:.0f} s of the program's time, though it kept "
                                 f"working{starved_note(clock, starved)}")
        if step:
            step()
        time.sleep(look_every)


def readable(source):
    """Whether a read of the socket or descriptor would not block: bytes,
    a connection to accept or the end are there."""
    return bool(select.select([source], [], [], 0)[0])


def wait_readable(source, program, what, within=30.0):
    """wait_within for a socket or descriptor to become readable."""
    wait_within(lambda: readable(source), program, what, within,
                step=lambda: select.select([source], [], [], LOOK_EVERY), look_every=0)


def let_pass(program, seconds):
    """Lets so many seconds of the program's time pass (program: as clock_of
    takes it): the window in which something must not happen (a line, an
    answer, a close, work), as long for the program however loaded the
    machine."""
    clock = clock_of(program)
    until = clock() + seconds
    while clock() < until:
        time.sleep(LOOK_EVERY)


RESTING_CPU = 0.1  # of one core, on average over the window


def settle(pid, window=1.0, most=60.0):
    """Returns once the program has used less than RESTING_CPU of a core
    over `window` seconds of its time, so that what closed connections or
    a crowd's gathering started (a buffer's streams asked for on a
    connection's behalf, the heap's trims) is done; or after `most`
    seconds of its time, leaving the judgement to the checks that follow."""
    clock = clock_of(pid)
    deadline, last, looked = clock() + most, cpu_seconds(pid), clock()
    while looked < deadline:
        time.sleep(window)
        now, seconds = cpu_seconds(pid), clock()
        if now - last < RESTING_CPU * (seconds - looked):
            return
        last, looked = now, seconds


def communicate(process, within=60.0, what="the program did not end", input=None):
    """process.communicate(input): its output and errors once it has
    ended, within so many seconds of its time; else it is killed and the
    wait fails with `what` and what it wrote."""
    clock = clock_of(process.pid)
    deadline, starved = clock() + within, getattr(clock, "starved", 0.0)
    while True:
        try:
            # Input goes with the first call only: a call again goes on with it.
            return process.communicate(input, timeout=LOOK_EVERY * 5)
        except subprocess.TimeoutExpired:
            input = None
            if clock() > deadline:
                process.kill()
                out, err = process.communicate()
                raise AssertionError(f"{what} within {within:.0f} s of its time{starved_note(clock, starved)}; "
                                     f"it wrote:\n{out}\n{err}") \
                    from None


def ended(process, within=60.0, what="the program did not end"):
    """The exit status of a process whose output the test does not read,
    once it has ended within so many seconds of its time; else it is
    killed and the wait fails with `what`."""
    clock = clock_of(process.pid)
    deadline, starved = clock() + within, getattr(clock, "starved", 0.0)
    while True:
        try:
            return process.wait(timeout=LOOK_EVERY * 5)
        except subprocess.TimeoutExpired:
            if clock() > deadline:
                process.kill()
                process.wait()
                raise AssertionError(f"{what} within {within:.0f} s of its time{starved_note(clock, starved)}") \
                    from None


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
