"""The program started with its Opal debug server, and clients of it, for the
end-to-end tests of the server (test_opal_*.py)."""

import collections
import contextlib
import os
import queue
import re
import statistics
import subprocess
import sys
import threading
import time

import pytest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))

from progress import LOOK_EVERY, clock_of, program_started, settle, wait_within  # noqa: E402 - after zrkopal's path
from zrkopal import OpalClient  # noqa: E402

LISTENING = re.compile(r"^Opal debug server listening on (\S+):(\d+)$")


def end_process(process, timeout=20):
    """Asks a process to end, and kills it when it has not in time."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class OpalProgram:
    """The running program: its address and port, the lines it wrote, and
    the clients connected to it (closed with it)."""

    def __init__(self, program, *args, prefix=(), env=None, cwd=None):
        """prefix: a command that runs the program (a namespace's, say);
        env: variables set on top of the test's own, None removing one;
        cwd: the folder it starts in (the test's own by default)."""
        environment = dict(os.environ, SYSTEMC_DISABLE_COPYRIGHT_MESSAGE="1")
        for name, value in (env or {}).items():
            if value is None:
                environment.pop(name, None)
            else:
                environment[name] = value
        self.process = subprocess.Popen([*prefix, program, "--debug-server=0", *args], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, env=environment, cwd=cwd)
        self.lines = queue.Queue()
        self.output = []
        self.clients = []
        self._readers = [threading.Thread(target=self._read, args=(stream,), daemon=True)
                         for stream in (self.process.stdout, self.process.stderr)]
        for reader in self._readers:
            reader.start()
        found = self.wait_for_line(LISTENING)
        self.host, self.port = found.group(1), int(found.group(2))
        program_started(self.port, self.process.pid)

    def _read(self, stream):
        for line in stream:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def wait_for_line(self, pattern, timeout=30):
        """The match of the first line from now on (stdout or stderr) that
        matches; fails when none comes within timeout seconds of the
        program's time or the program ends."""
        clock = clock_of(self.process.pid)
        deadline = clock() + timeout
        ended = 0
        while ended < 2:
            try:
                line = self.lines.get(timeout=LOOK_EVERY)
            except queue.Empty:
                if clock() > deadline:
                    break
                continue
            if line is None:
                ended += 1
                continue
            self.output.append(line)
            found = re.search(pattern, line)
            if found:
                return found
        raise AssertionError(f"no line matching {pattern!r}; the program wrote:\n" + "\n".join(self.output))

    def all_output(self, within=30):
        """Every line the program wrote (output, with the lines not yet
        taken), once both its streams have ended: it has ended or been
        stopped. Fails when they have not within so many seconds of its
        time."""
        def drained():
            ended = not any(reader.is_alive() for reader in self._readers)
            new_lines(self)
            return ended
        wait_within(drained, self.process.pid, "the program's output did not end", within)
        return self.output

    def client(self, name="e2e.client", register=True):
        client = OpalClient(self.host, self.port, timeout=30)
        self.clients.append(client)
        if register:
            client.register(name)
        return client

    def stop(self):
        for client in self.clients:
            client.close()
        end_process(self.process)


@pytest.fixture
def start_opal(program):
    """Starts the program with its debug server: start_opal(*options)."""
    started = []

    def start(*args):
        started.append(OpalProgram(program, *args))
        return started[-1]
    yield start
    for opal in started:
        opal.stop()


def wait_until(condition, client, timeout=30):
    """Serves the client's incoming messages until condition() holds,
    asking it again after each message; fails once timeout seconds of the
    program's time have passed."""
    deadline = client.clock() + timeout
    while not condition():
        assert client.clock() < deadline, "timed out"
        client.poll(LOOK_EVERY, limit=1)


def closes_handled(client):
    """Returns once the program has handled the closes of the connections
    closed so far: the (registered) client's ping of instance 0, which the
    thread that handles closes answers after them."""
    client.call(0, "instance_ping", {"payload": 1})


def simulation_thread_seconds(pid):
    """What the program's simulation thread, its first, which serves
    instance 0 and each close, has run on a CPU: a measure that a loaded
    machine does not stretch as it does wall time."""
    with open(f"/proc/{pid}/task/{pid}/schedstat") as schedstat:
        return int(schedstat.read().split()[0]) / 1e9


class CostRatio(collections.namedtuple("CostRatio", "rounds crowded calm crowded_board")):
    """What crowded_against_calm measured: each round's ratio of the crowded
    cost to the calm one, each board's median cost, and the crowded board.
    Its text tells the verdict's figure, the median ratio, and the rounds'."""

    @property
    def ratio(self):
        return statistics.median(self.rounds)

    def __str__(self):
        rounds = " ".join(f"{ratio:.1f}" for ratio in self.rounds)
        return f"{self.ratio:.1f} times as much (the median of the rounds' ratios {rounds})"


PAIRED_ROUNDS = 9


def idle_ticks():
    """Each CPU's idle and waiting time so far (in the kernel's USER_HZ), by
    number."""
    with open("/proc/stat") as stat:
        return {int(fields[0][3:]): int(fields[4]) + int(fields[5])
                for fields in (line.split() for line in stat)
                if fields[0].startswith("cpu") and fields[0][3:].isdigit()}


def quietest_cpu(look=0.25):
    """The CPU, of those this test may use, that idled most over the next
    `look` seconds, so that other work, boards of tests run at once among
    it, leaves a program most of it; among equals (a machine busy
    throughout), one that goes by this test's process, so that tests run
    at once spread over them."""
    cpus = sorted(os.sched_getaffinity(0))
    before = idle_ticks()
    time.sleep(look)
    after = idle_ticks()
    return max(cpus, key=lambda n: (after.get(n, 0) - before.get(n, 0), (n - os.getpid()) % len(cpus)))


def pin(pid, cpu):
    """Keeps every thread of the process on the CPU, and so each they start:
    pinned again until no thread was started meanwhile."""
    pinned = set()
    while True:
        tasks = set(os.listdir(f"/proc/{pid}/task"))
        if tasks <= pinned:
            return
        for task in tasks - pinned:
            with contextlib.suppress(ProcessLookupError):  # a thread that ended meanwhile
                os.sched_setaffinity(int(task), {cpu})
        pinned |= tasks


def crowded_against_calm(start_board, measure, gather, **options):
    """How much dearer measure(board) is on a board crowded by gather(board)
    than on a calm one, both started by start_board(**options) and then
    kept on one CPU, the quietest: over PAIRED_ROUNDS rounds, each measuring
    both boards in turn (which one first alternates), the crowded cost over
    the calm one (their median the verdict); with each board's median cost,
    and the crowded board. The boards move to their CPU, and the rounds
    start, once both rest from their start and the crowd's gathering (the
    heap's trims after it among others), which runs on any CPU. Whatever a
    loaded machine does to a CPU for a while (a busy neighbour on its core,
    a host that takes it away, which the thread's time counts), it does to
    both boards within a round: it stretches a round, not the verdict,
    while a cost that grows with the crowd shows in every round."""
    calm_board, crowded_board = (start_board(**options) for _ in range(2))
    gather(crowded_board)
    for board in (calm_board, crowded_board):
        settle(board.process.pid)
    cpu = quietest_cpu()
    for board in (calm_board, crowded_board):
        pin(board.process.pid, cpu)
    crowded, calm = [], []
    for turn in range(PAIRED_ROUNDS):
        for board in (calm_board, crowded_board)[::1 if turn % 2 else -1]:
            (calm if board is calm_board else crowded).append(measure(board))
    return CostRatio([dear / cheap for dear, cheap in zip(crowded, calm)],
                     statistics.median(crowded), statistics.median(calm), crowded_board)


def resident_bytes(pid):
    """The process's resident memory in bytes (VmRSS)."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    raise AssertionError("no VmRSS")


def new_lines(program):
    """The lines the program wrote since the last look, without waiting."""
    lines = []
    while True:
        try:
            line = program.lines.get_nowait()
        except queue.Empty:
            return lines
        if line is not None:
            program.output.append(line)
            lines.append(line)
