"""The program started with its Opal debug server, and clients of it, for the
end-to-end tests of the server (test_opal_*.py)."""

import os
import queue
import re
import subprocess
import sys
import threading

import pytest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))

from progress import LOOK_EVERY, clock_of, program_started, wait_within  # noqa: E402 - after zrkopal's path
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


def crowded_and_calm(measure, gather, disperse):
    """(crowded, calm): what measure() costs beside a crowd, and without it,
    on a machine whose load may change meanwhile. The calm cost is measured
    before gather() and again after disperse() (the dearer kept), the
    crowded one twice between them (the cheaper kept): a changing load
    stretches one measure, not the verdict, while a cost that grows with
    the crowd shows in both crowded ones. disperse() returns once the
    program has let go of what the crowd held."""
    calm_before = measure()
    gather()
    crowded = min(measure(), measure())
    disperse()
    return crowded, max(calm_before, measure())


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
