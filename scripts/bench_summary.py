#!/usr/bin/env python3
"""Prints the figures of Google Benchmark JSON files, each measured operation
with its ratio to its baseline from the same run, and checks that each file is
a benchmark's JSON and nothing else.

Usage: scripts/bench_summary.py FILE.json...
  (each a benchmark's standard output with --benchmark_format=json, where
  anything else the benchmark printed would spoil the JSON)

BM_<Subject>[/args] is compared with BM_Baseline_<Subject>[/args], else with
BM_Baseline_<Subject>. The figures are never pass/fail; a file that is missing
or is not a benchmark's JSON is named, the others are still summarised, and
the exit status is 1.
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
    status = 0
    for path in paths:
        area = os.path.basename(path).removesuffix(".json")
        try:
            by_name = runs(path)
        except (OSError, ValueError, KeyError, TypeError) as error:
            print(f"{area}: not a benchmark's JSON output ({path}: {error!r})")
            status = 1
            continue
        for name, run in by_name.items():
            line = f"{area:<16} {name:<48} {nanoseconds(run):>14.1f} ns"
            baseline = baseline_of(name, by_name)
            if baseline and nanoseconds(baseline) > 0:
                line += f"  {nanoseconds(run) / nanoseconds(baseline):6.2f}x {baseline['name']}"
            print(line)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
