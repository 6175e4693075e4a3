"""The promises the referee holds the program to, each measured from outside:
a fresh debugger is served, the program's resident memory stays within the
README's bounds and its CPU rests once the hostile connections have gone and
time is stopped, and its log grows by a bounded number of lines.

Served within 2 s, on a loaded machine: a debugger kept out is kept out for
as long as its adversaries hold on (the faults found so far held newcomers
out for tens of seconds), while a loaded machine delays one attempt now and
then. So a probe is a fresh debugger that registers, pings instance 0, reads
cpu0's memory and runs and stops instance 1, each step answered within 2 s
and without a refusal; the promise holds when one of three probes in a row
passes. Three misses in a row are a lock-out; every step's time is kept for
the report."""

import os
import time

from opal_program import new_lines, resident_bytes  # noqa: F401 - new_lines is the checks' too
from zrkopal import OpalClient, OpalError

MiB = 1 << 20
SERVED_WITHIN = 2.0
PROBES = 3
# README: 256 MiB over all connections; freed message blocks kept, at most
# 64 MiB; and what the allocator and messages in flight add.
HELD_BOUND = 256 * MiB + 64 * MiB + 64 * MiB
# Once every hostile connection has closed: the kept message blocks and the
# allocator, after the heap went back (0.25, 1 and 4 s after a close).
LEFT_BOUND = 64 * MiB + 32 * MiB
RESTING_CPU = 0.15  # of one core, over a window of one second
CPU_WINDOW = 1.0
RESTING_WITHIN = 12.0  # s after the closes: answer times (5 s) run out, the heap goes back
LOG_LINES_PER_ROUND = 60  # each kind of a peer's line at most once every 10 s


class Probe:
    """One fresh debugger's attempt; steps holds (step, seconds, failure)."""

    def __init__(self, host, port, cpu0):
        self.steps, self.failure = [], None
        client = None
        try:
            client = self._step("connect and register", lambda: self._register(host, port))
            self._step("instance_ping on instance 0",
                       lambda: client.call(0, "instance_ping", {"payload": 5}, timeout=SERVED_WITHIN))
            self._step("memory_read of cpu0", lambda: client.call(
                cpu0, "memory_read", {"spaceId": 0, "address": 0x20000000, "byteWidth": 4, "count": 1},
                timeout=SERVED_WITHIN))
            self._step("simulationTime_run", lambda: client.call(1, "simulationTime_run", timeout=SERVED_WITHIN))
            self._step("simulationTime_stop", lambda: client.call(1, "simulationTime_stop", timeout=SERVED_WITHIN))
        except (OpalError, TimeoutError, ConnectionError, OSError) as error:
            self.failure = f"{self.steps[-1][0] if self.steps else 'connect'}: {error}"
        finally:
            if client is not None:
                client.close()

    @staticmethod
    def _register(host, port):
        client = OpalClient(host, port, timeout=SERVED_WITHIN)
        client.register("referee.probe")
        return client

    def _step(self, name, action):
        started = time.monotonic()
        self.steps.append((name, None))
        result = action()
        took = time.monotonic() - started
        self.steps[-1] = (name, took)
        if took > SERVED_WITHIN:
            raise TimeoutError(f"answered after {took:.2f} s")
        return result


def served(host, port, cpu0):
    """None when a fresh debugger was served, else what each probe met."""
    failures = []
    for _ in range(PROBES):
        probe = Probe(host, port, cpu0)
        if probe.failure is None:
            return None
        failures.append(probe.failure)
    return "a fresh debugger was not served within 2 s, " + str(PROBES) + " times in a row: " + "; ".join(failures)


def stop_time(host, port, within=10.0):
    """Stops simulated time with a patient debugger; None once it stands.
    A probe that missed its 2 s may have left a run behind it, and a closed
    connection's notifications are still delivered (a run among them), so
    it stops again until time stands for a second."""
    try:
        with OpalClient(host, port, timeout=60) as client:
            client.register("referee.stopper")
            deadline = time.monotonic() + within
            while time.monotonic() < deadline:
                client.call(1, "simulationTime_stop")
                time.sleep(1.0)
                if not client.call(1, "simulationTime_get")["running"]:
                    return None
    except (OpalError, TimeoutError, ConnectionError, OSError) as error:
        return f"a debugger waiting 60 s could not stop simulated time: {error}"
    return f"simulated time ran again after each stop for {within:.0f} s with every hostile connection closed"


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    # utime and stime: the 14th and 15th fields, counted after the name.
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def rests(pid):
    """None once a window of CPU_WINDOW shows the program at rest within
    RESTING_WITHIN seconds, else the share of a core it last used."""
    deadline = time.monotonic() + RESTING_WITHIN
    share = None
    while time.monotonic() < deadline:
        before, started = cpu_seconds(pid), time.monotonic()
        time.sleep(CPU_WINDOW)
        share = (cpu_seconds(pid) - before) / (time.monotonic() - started)
        if share < RESTING_CPU:
            return None
    return f"the program went on working with every hostile connection closed and time stopped: " \
           f"{share:.0%} of a core over the last {CPU_WINDOW:.0f} s, {RESTING_WITHIN:.0f} s after the closes"


def memory_given_back(pid, base):
    """None once the resident memory is back within LEFT_BOUND of base."""
    deadline = time.monotonic() + RESTING_WITHIN
    while True:
        size = resident_bytes(pid)
        if size <= base + LEFT_BOUND:
            return None
        if time.monotonic() > deadline:
            return f"with every hostile connection closed the program keeps {(size - base) / MiB:.0f} MiB " \
                   f"over its start (bound {LEFT_BOUND // MiB} MiB)"
        time.sleep(0.25)


def log_bounded(lines):
    if len(lines) <= LOG_LINES_PER_ROUND:
        return None
    kinds = {}
    for line in lines:
        kinds.setdefault(line[:60], []).append(line)
    most = sorted(kinds.values(), key=len, reverse=True)[:3]
    shown = "; ".join(f"{len(same)} x {same[0][:160]!r}" for same in most)
    return f"the log grew by {len(lines)} lines in one round (bound {LOG_LINES_PER_ROUND}): {shown}"
