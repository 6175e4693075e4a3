"""The promises the referee holds the program to, each measured from outside:
a fresh debugger is served, the program's resident memory stays within the
README's bounds and its CPU rests once the hostile connections have gone and
time is stopped, what it holds for debuggers is as it was before they came,
and its log grows by a bounded number of lines.

Served within 2 s: a debugger kept out is kept out for as long as its
adversaries hold on (the faults found so far held newcomers out for tens of
seconds), while a loaded machine delays one attempt now and then. A newcomer
is kept out by the program's work for others before it, which the thread
that serves it (the simulation thread: instance 0, cpu0 and instance 1)
shows as processor time, whatever else runs on the machine;
the wall clock, even less what the machine kept the program waiting for a
processor (progress.py), also counts this referee's own threads, which
decode the others' large payloads under one interpreter lock while the
newcomer's answer waits to be read: seconds on a loaded machine, with the
program idle. So a step fails once the program has worked 2 s before its
answer, or once KEPT_WITHIN seconds of the program's time have passed
without one (a program that keeps it waiting with nothing to do). A probe
is a fresh debugger that registers, pings instance 0, reads cpu0's memory
and runs and stops instance 1, each step served so and without a refusal;
while the hostile connections act, probes follow each other for as long as
they act, so that a lock-out that builds late is seen while it lasts. Three
misses in a row are a lock-out; every step's time is kept for the report.

At rest: the program's CPU over the whole window after the closes, not over
its quietest second, so that work done in bursts for a connection that has
gone shows."""

import re
import threading
import time

from opal_program import new_lines, resident_bytes  # noqa: F401 - new_lines is the checks' too
from progress import RESTING_CPU, MainThreadWork, clock_for, clock_of, cpu_seconds  # noqa: F401 - cpu_seconds is the checks' too
from zrkopal import OpalClient, OpalError

MiB = 1 << 20
# s of the program's work, on the simulation thread that serves it, before
# a newcomer is answered ...
SERVED_WITHIN = 2.0
# ... and of its time, working or not: the time one of its waits for a
# debugger's answer may take (5 s) and what a loaded machine adds to this
# referee's reading of the answer (its connections' threads share one
# interpreter: seconds behind their large payloads).
KEPT_WITHIN = 10.0
# A sanitized program does its work several times slower: a large pull
# that a newcomer waits behind takes seconds, not a fraction of one.
SANITIZER_SLOWDOWN = 3.0


def judge_sanitized():
    """Newcomers are timed as a sanitized program can serve them."""
    global SERVED_WITHIN
    SERVED_WITHIN *= SANITIZER_SLOWDOWN
PROBES = 3
# README, as its bounds add up: "the 256 MiB of the connections' output and
# input; beside them the 256 MiB over all connections of what they keep",
# "the spare blocks (64 MiB in the program and as many in the
# processor-model library)", and "on each thread that delivers to instances
# (the board has one: the simulation thread), the work of the request it
# serves ... at most 64 MiB"; what the heap keeps of these between its
# trims is theirs.
CONNECTIONS_IO = 256 * MiB
CONNECTIONS_KEEP = 256 * MiB
SPARE_BLOCKS = 2 * 64 * MiB
WORK_IN_FLIGHT = 64 * MiB
HELD_BOUND = CONNECTIONS_IO + CONNECTIONS_KEEP + SPARE_BLOCKS + WORK_IN_FLIGHT
# Once every hostile connection has closed: the kept message blocks and the
# allocator, after the heap went back (0.25, 1 and 4 s after a close).
LEFT_BOUND = 64 * MiB + 32 * MiB
# Once time is stopped and every connection has closed, the program's CPU
# over REST_WINDOW seconds of its time: the answer times (5 s) run out, the heap goes back
# (at 0.25, 1 and 4 s), closed connections' notifications are delivered,
# and then nothing is left to do.
REST_WINDOW = 12.0
RESTING_WITHIN = 12.0  # s of the program's time after the closes for the memory to go back
PROBE_PAUSE = 0.25  # s between the probes that follow each other
LOG_LINES_PER_ROUND = 60  # each kind of a peer's line once every 10 s, and each connection's first


class Probe:
    """One fresh debugger's attempt; steps holds (step, seconds, failure)."""

    def __init__(self, host, port, cpu0):
        self.steps, self.failure, self._clock = [], None, clock_for(host, port)
        client = None
        try:
            client = OpalClient(host, port, timeout=KEPT_WITHIN)
            info = self._step(client, "connect and register", 0, "instanceRegistry_registerInstance",
                              {"instName": "referee.probe", "channelId": 0, "uniquify": True})
            client.inst_id, client.inst_name = info["instId"], info["instName"]
            self._step(client, "instance_ping on instance 0", 0, "instance_ping", {"payload": 5})
            self._step(client, "memory_read of cpu0", cpu0, "memory_read",
                       {"spaceId": 0, "address": 0x20000000, "byteWidth": 4, "count": 1})
            self._step(client, "simulationTime_run", 1, "simulationTime_run")
            self._step(client, "simulationTime_stop", 1, "simulationTime_stop")
        except (OpalError, TimeoutError, ConnectionError, OSError) as error:
            self.failure = f"{self.steps[-1][0] if self.steps else 'connect'}: {error}"
        finally:
            if client is not None:
                client.close()

    def _step(self, client, name, target, method, params=None):
        """The answer to one request, which fails the probe once the program
        has worked SERVED_WITHIN seconds before it (for others: its own
        work is next to none), or once KEPT_WITHIN seconds of the program's
        time have passed without it."""
        started, worked = self._clock(), MainThreadWork(self._clock.pid)
        self.steps.append((name, None))

        def late():
            spent = worked()
            return f"not answered after the program worked {spent:.2f} s ({self._clock() - started:.2f} s of its " \
                "time)" if spent > SERVED_WITHIN else None

        result = client.wait_result(client.send_call(target, method, params), give_up=late)
        took, spent = self._clock() - started, worked()
        self.steps[-1] = (name, took)
        if spent > SERVED_WITHIN:
            raise TimeoutError(f"answered after the program worked {spent:.2f} s ({took:.2f} s of its time)")
        return result


def lock_out(failures):
    return f"a fresh debugger was not served within {SERVED_WITHIN:.0f} s, " + str(PROBES) + " times in a row: " + "; ".join(failures)


def served(host, port, cpu0):
    """None when a fresh debugger was served, else what each probe met."""
    failures = []
    for _ in range(PROBES):
        probe = Probe(host, port, cpu0)
        if probe.failure is None:
            return None
        failures.append(probe.failure)
    return lock_out(failures)


class Newcomers:
    """Fresh debuggers probed one after another for as long as the block
    runs; fault() is the first lock-out they met (PROBES misses in a row),
    None without one."""

    def __init__(self, host, port, cpu0):
        self._address, self._done = (host, port, cpu0), threading.Event()
        self.probes, self._misses, self._fault = 0, [], None

    def __enter__(self):
        self._began = time.monotonic()
        self._thread = threading.Thread(target=self._probe, daemon=True)
        self._thread.start()
        return self

    def _probe(self):
        while not self._done.is_set() and self._fault is None:
            started = time.monotonic()
            probe = Probe(*self._address)
            self.probes += 1
            if probe.failure is None:
                self._misses = []
            else:
                self._misses.append(f"{probe.failure} ({started - self._began:.0f} s in)")
                if len(self._misses) == PROBES:
                    self._fault = lock_out(self._misses)
            self._done.wait(PROBE_PAUSE)

    def __exit__(self, *exc):
        self._done.set()
        self._thread.join()

    def fault(self):
        return self._fault


def stop_time(host, port, within=10.0):
    """Stops simulated time with a patient debugger; None once it stands.
    A probe that missed its 2 s may have left a run behind it, and a closed
    connection's notifications are still delivered (a run among them), so
    it stops again until time stands for a second, for `within` seconds of
    the program's time."""
    clock = clock_for(host, port)
    try:
        with OpalClient(host, port, timeout=60) as client:
            client.register("referee.stopper")
            deadline = clock() + within
            while clock() < deadline:
                client.call(1, "simulationTime_stop")
                time.sleep(1.0)
                if not client.call(1, "simulationTime_get")["running"]:
                    return None
    except (OpalError, TimeoutError, ConnectionError, OSError) as error:
        return f"a debugger waiting 60 s could not stop simulated time: {error}"
    return f"simulated time ran again after each stop for {within:.0f} s with every hostile connection closed"


def rests(pid):
    """None when the program used less than RESTING_CPU of a core over the
    REST_WINDOW seconds of its time from now, else what it used, second by
    second."""
    clock, used = clock_of(pid), []
    started = clock()
    first = last = cpu_seconds(pid)
    while clock() - started < REST_WINDOW:
        time.sleep(1.0)
        now = cpu_seconds(pid)
        used.append(now - last)
        last = now
    share = (last - first) / (clock() - started)
    if share < RESTING_CPU:
        return None
    return f"the program went on working with every hostile connection closed and time stopped: " \
           f"{share:.0%} of a core over the {REST_WINDOW:.0f} s after the closes (bound {RESTING_CPU:.0%}; " \
           f"CPU seconds second by second: {' '.join(f'{seconds:.2f}' for seconds in used)})"


def memory_given_back(pid, base):
    """None once the resident memory is back within LEFT_BOUND of base."""
    clock = clock_of(pid)
    deadline = clock() + RESTING_WITHIN
    while True:
        size = resident_bytes(pid)
        if size <= base + LEFT_BOUND:
            return None
        if clock() > deadline:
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


# ---------------------------------------------------------------- what stays

HOLDINGS_NAME = "referee.holdings"
BUFFER_REFUSAL = re.compile(r"^bufferSize must not exceed (\d+)")
OVER_ALL_REFUSAL = "all connections keep"  # a refusal's bound: what all connections keep together
BUFFER_AT_MOST = 16 * MiB
CONNECTIONS_FOR_ALL = 256 // 64 + 1  # the 256 MiB over all, 64 MiB a connection
# The count is exact (the same to the byte, measured again and again on a
# program at rest): under the least one thing a debugger makes the program
# keep counts (a proxy event source's 512 bytes; a stream, 2 KiB and more),
# so that one left behind shows.
BUDGET_SLACK = 256


def budget_left(host, port, buffers_on):
    """The bytes fresh debuggers may keep together: one after the other,
    each makes event buffers on the instance buffers_on, of 16 MiB and then
    of what its refusal says still fits, until it is refused room; they
    close together. The room is taken, not added up from the refusals, so
    that what all connections share is counted once, and the count ends at
    a refusal under the bound over all connections."""
    clients, total, over_all = [], 0, False
    try:
        while len(clients) < CONNECTIONS_FOR_ALL and not over_all:
            client = OpalClient(host, port, timeout=60)
            clients.append(client)
            client.register("referee.budget")
            size = BUFFER_AT_MOST
            while size:
                try:
                    client.call(buffers_on, "eventBuffer_create", {"eventStreamInfos": [], "bufferSize": size})
                    total += size
                except OpalError as error:
                    left = BUFFER_REFUSAL.match(error.message)
                    if not left:
                        raise
                    over_all = OVER_ALL_REFUSAL in error.message
                    fits = int(left.group(1)) // 8 * 8  # a buffer keeps whole words
                    if fits >= size:  # what a buffer keeps beside its words: the room counted, not taken
                        total, fits = total + fits, 0
                    size = fits
    finally:
        for client in clients:
            client.close()
    return total


def names_taken(client, inst_id, names):
    """Of the names, those a proxy event source on the instance may not take:
    each asked for with instance 0 as its target, which has no source of
    that name, so a name still free is refused for that."""
    taken = []
    for name in names:
        try:
            client.call(inst_id, "event_registerProxyEventSource", {"name": name, "targetInstId": 0})
            client.call(inst_id, "event_unregisterProxyEventSource", {"name": name})
            taken.append(name + " (registered)")
        except OpalError as error:
            if error.code_name != "E_unknown_event_source":
                taken.append(f"{name} ({error.code_name})")
    return taken


def holdings(host, port, targets, buffers_on, source_names=()):
    """What the program holds that debuggers can see: each target's
    functions and event sources, and the source_names its proxy event
    sources may not take, the names registered, and what fresh debuggers
    may keep."""
    seen = {}
    with OpalClient(host, port, timeout=60) as client:
        client.register(HOLDINGS_NAME)
        for label, inst_id in targets.items():
            functions = client.call(inst_id, "instance_getFunctionInfo")
            seen[f"{label}'s functions"] = sorted(functions)
            if "event_getEventSources" in functions:
                seen[f"{label}'s event sources"] = sorted(
                    source["name"] for source in client.call(inst_id, "event_getEventSources"))
            if "event_registerProxyEventSource" in functions:
                seen[f"the proxy event source names {label} keeps taken"] = names_taken(client, inst_id,
                                                                                        source_names)
        seen["the names registered"] = sorted(info["instName"] for info in client.call(0, "instanceRegistry_getList")
                                             if info["instName"] != HOLDINGS_NAME)
    seen["the bytes fresh debuggers may keep"] = budget_left(host, port, buffers_on)
    return seen


def what_stays(before, after):
    """The differences between two holdings, None when there are none."""
    faults = []
    for what, then in before.items():
        now = after[what]
        if isinstance(then, int):
            if abs(now - then) > BUDGET_SLACK:
                faults.append(f"{what}: {then} before, {now} after")
            continue
        gained, lost = sorted(set(now) - set(then)), sorted(set(then) - set(now))
        if gained or lost:
            faults.append(f"{what}: " + "; ".join(f"{word} {len(names)}: {[name[:80] for name in names[:4]]}"
                                                for word, names in (("gained", gained), ("lost", lost)) if names))
    return "what the program holds is not as it was before the round, once everyone had gone: " + \
        " | ".join(faults) if faults else None
