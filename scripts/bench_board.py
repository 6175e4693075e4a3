#!/usr/bin/env python3
"""Prints two figures of the whole board: its memory at rest and its start-up
time to the first simulated step. Figures only, never pass/fail.

Usage: scripts/bench_board.py [--program PATH] [--runs N]

Memory at rest: the program starts with its debug server on a free port and
stopped (no display); once the server listens and a second has passed, the
resident set of the process is read from /proc (total, anonymous, file-backed
and the heap mapping).

Start-up: the median of N runs (default 5) of `--run-time 0`, wall time and
the user and system CPU time of the child, which are steadier on a loaded
machine than the wall time.
"""

import argparse
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

LISTENING = b"Opal debug server listening"
SETTLE_SECONDS = 1.0
START_TIMEOUT_SECONDS = 120.0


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


def memory_at_rest(program):
    with tempfile.TemporaryFile() as out:
        child = subprocess.Popen([program, "--debug-server=0", "--debug-start-stopped"], stdout=out,
                                 stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + START_TIMEOUT_SECONDS
            while time.monotonic() < deadline and child.poll() is None:
                out.seek(0)
                if LISTENING in out.read():
                    break
                time.sleep(0.1)
            else:
                sys.exit(f"{program} did not reach rest")
            time.sleep(SETTLE_SECONDS)
            figures = status_kib(child.pid, {"VmRSS", "RssAnon", "RssFile", "Threads"})
            figures["heap"] = heap_kib(child.pid)
            return figures
        finally:
            child.kill()
            child.wait()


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
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", default=os.path.join(root, "build/gen/ZRK_TQB2_Tessel_Z44_UVO"))
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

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
