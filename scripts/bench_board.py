#!/usr/bin/env python3
"""Prints two figures of the whole board: its memory at rest and its start-up
time to the first simulated step. Figures only, never pass/fail.

Usage: scripts/bench_board.py [--program PATH] [--runs N]
       scripts/bench_board.py --debuggers [--program PATH] [--runs N] [--connects N]

Memory at rest: the program starts with its debug server on a free port and
stopped (no display); once the server listens and a second has passed, the
resident set of the process is read from /proc (total, anonymous, file-backed
and the heap mapping).

With --debuggers, the resident set (VmRSS, MiB) at each platform type instead,
in three states of one program, N runs each (default 3): at rest; after a
debugger registered, listed every instance and, for each, what a debugger
lists of it (properties, functions, resources and their groups, tables,
memory spaces, event sources), and closed; and after so many more debuggers
(default 1,000) each connected, registered and closed. A state after closes
is read once the program is at rest again: past the server's last heap trim
after a close, and once the program has used no processor time for a while.

Start-up: the median of N runs (default 5) of `--run-time 0`, wall time and
the user and system CPU time of the child, which are steadier on a loaded
machine than the wall time.
"""

import argparse
import contextlib
import os
import re
import resource
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))

from zrkopal import OpalClient, OpalError  # noqa: E402 - after its path

LISTENING = re.compile(rb"Opal debug server listening on (\S+):(\d+)")
SETTLE_SECONDS = 1.0
START_TIMEOUT_SECONDS = 120.0
PLATFORM_TYPES = (0, 1, 2, 3)
# The server trims the heap up to this long after a connection closed.
LAST_TRIM_AFTER_CLOSE_SECONDS = 4.0
# At rest: no processor time used over this long.
IDLE_SECONDS = 1.0
IDLE_TIMEOUT_SECONDS = 300.0
# What a debugger lists of each instance.
LISTINGS = ("instance_getProperties", "instance_getFunctionInfo", "resource_getListOfResourceGroups",
            "resource_getList", "table_getList", "memory_getMemorySpaces", "event_getEventSources")


def status_kib(pid, fields):
    values = {}
    with open(f"/proc/{pid}/status", encoding="ascii") as f:
        for line in f:
            name, _, rest = line.partition(":")
            if name in fields:
                values[name] = int(rest.split()[0])
    return values


def heap_kib(pid):
    rss, in_heap = 0, False
    with open(f"/proc/{pid}/smaps", encoding="utf-8", errors="replace") as f:
        for line in f:
            fields = line.split()
            if "-" in fields[0] and not fields[0].endswith(":"):
                in_heap = fields[-1] == "[heap]"
            elif in_heap and fields[0] == "Rss:":
                rss += int(fields[1])
    return rss


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat", encoding="ascii") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime and stime


@contextlib.contextmanager
def board_at_rest(program, *options):
    """The program stopped with its debug server listening, a second after
    it said so: yields (process, port)."""
    with tempfile.TemporaryFile() as out:
        child = subprocess.Popen([program, "--debug-server=0", "--debug-start-stopped", *options], stdout=out,
                                 stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + START_TIMEOUT_SECONDS
            while time.monotonic() < deadline and child.poll() is None:
                out.seek(0)
                listening = LISTENING.search(out.read())
                if listening:
                    break
                time.sleep(0.1)
            else:
                sys.exit(f"{program} did not reach rest")
            time.sleep(SETTLE_SECONDS)
            yield child, int(listening.group(2))
        finally:
            child.kill()
            child.wait()


def memory_at_rest(program):
    with board_at_rest(program) as (child, _):
        figures = status_kib(child.pid, {"VmRSS", "RssAnon", "RssFile", "Threads"})
        figures["heap"] = heap_kib(child.pid)
        return figures


def resident_after_closes(pid):
    """VmRSS (KiB) once the program is at rest after its last close."""
    time.sleep(LAST_TRIM_AFTER_CLOSE_SECONDS)
    deadline = time.monotonic() + IDLE_TIMEOUT_SECONDS
    ticks = cpu_ticks(pid)
    while True:
        time.sleep(IDLE_SECONDS)
        ticks, before = cpu_ticks(pid), ticks
        if ticks == before:
            return status_kib(pid, {"VmRSS"})["VmRSS"]
        if time.monotonic() > deadline:
            sys.exit(f"the program did not come to rest within {IDLE_TIMEOUT_SECONDS:.0f} s")


def list_as_a_debugger(port):
    with OpalClient(port=port) as client:
        client.register("bench.lister")
        for instance in client.call(0, "instanceRegistry_getList"):
            for method in LISTINGS:
                with contextlib.suppress(OpalError):
                    client.call(instance["instId"], method, {"instId": instance["instId"]})


def connect_and_close(port, times):
    for _ in range(times):
        with OpalClient(port=port) as client:
            client.register("bench.visitor")


def resident_with_debuggers(program, platform_type, connects):
    """VmRSS (KiB) at rest, after a listing and after so many connects."""
    with board_at_rest(program, "--set", f"zrk_tqb2.platform_type={platform_type}") as (child, port):
        rest = status_kib(child.pid, {"VmRSS"})["VmRSS"]
        list_as_a_debugger(port)
        listed = resident_after_closes(child.pid)
        connect_and_close(port, connects)
        return rest, listed, resident_after_closes(child.pid)


def print_debugger_table(program, runs, connects):
    states = ("at rest", "listed", f"{connects} connects")
    print(f"resident MiB (VmRSS) by platform type, {runs} runs each")
    print(f"{'type':<6}" + "".join(f"{state:>28}" for state in states))
    for platform_type in PLATFORM_TYPES:
        figures = [resident_with_debuggers(program, platform_type, connects) for _ in range(runs)]
        cells = (" ".join(f"{run[state] / 1024:.2f}" for run in figures) for state in range(len(states)))
        print(f"{platform_type:<6}" + "".join(f"{cell:>28}" for cell in cells), flush=True)


def start_up(program, runs):
    walls, users, systems = [], [], []
    for _ in range(runs):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        started = time.monotonic()
        subprocess.run([program, "--run-time", "0"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       stdin=subprocess.DEVNULL, check=True)
        walls.append(time.monotonic() - started)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        users.append(after.ru_utime - before.ru_utime)
        systems.append(after.ru_stime - before.ru_stime)
    return statistics.median(walls), statistics.median(users), statistics.median(systems)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", default=os.path.join(ROOT, "build/gen/ZRK_TQB2_Tessel_Z44_UVO"))
    parser.add_argument("--runs", type=int)
    parser.add_argument("--debuggers", action="store_true",
                        help="resident memory by platform type at rest, listed and after connects")
    parser.add_argument("--connects", type=int, default=1000)
    args = parser.parse_args()

    if args.debuggers:
        print_debugger_table(args.program, args.runs or 3, args.connects)
        return
    args.runs = args.runs or 5

    rest = memory_at_rest(args.program)
    mib = lambda kib: kib / 1024
    print(f"board at rest: {mib(rest['VmRSS']):.1f} MiB resident ({mib(rest['RssAnon']):.1f} anonymous, "
          f"{mib(rest['heap']):.1f} of it heap; {mib(rest['RssFile']):.1f} file-backed), "
          f"{rest['Threads']} threads")
    wall, user, system = start_up(args.program, args.runs)
    print(f"start-up to the first step (median of {args.runs}): {wall:.3f} s wall, "
          f"{user:.3f} s user, {system:.3f} s system")


if __name__ == "__main__":
    main()
