#!/usr/bin/env python3
"""Prints the figures of Google Benchmark JSON files, each measured operation
with its ratio to its baseline from the same run.

Usage: scripts/bench_summary.py FILE.json...   (from --benchmark_out=FILE.json)

BM_<Subject>[/args] is compared with BM_Baseline_<Subject>[/args], else with
BM_Baseline_<Subject>. Figures only: a missing or unreadable file is named and
skipped, and the exit status is 0.
"""

import json
import os
import sys

BASELINE = "BM_Baseline_"
NANOSECONDS = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}


def runs(path):
    with open(path, encoding="utf-8") as f:
        benchmarks = json.load(f)["benchmarks"]
    return {b["name"]: b for b in benchmarks if b.get("run_type", "iteration") == "iteration"}


def nanoseconds(run):
    return run["real_time"] * NANOSECONDS[run["time_unit"]]


def baseline_of(name, by_name):
    if not name.startswith("BM_") or name.startswith(BASELINE):
        return None
    subject = name[len("BM_"):]
    for candidate in (BASELINE + subject, BASELINE + subject.split("/")[0]):
        if candidate in by_name:
            return by_name[candidate]
    return None


def main(paths):
    for path in paths:
        area = os.path.basename(path).removesuffix(".json")
        try:
            by_name = runs(path)
        except (OSError, ValueError, KeyError) as error:
            print(f"{area}: no figures ({error})")
            continue
        for name, run in by_name.items():
            line = f"{area:<16} {name:<48} {nanoseconds(run):>14.1f} ns"
            baseline = baseline_of(name, by_name)
            if baseline and nanoseconds(baseline) > 0:
                line += f"  {nanoseconds(run) / nanoseconds(baseline):6.2f}x {baseline['name']}"
            print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
