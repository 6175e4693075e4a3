#!/usr/bin/env python3
"""Prints the figures of Google Benchmark JSON files, each measured operation
with its ratio to its baseline from the same run, and checks that each file is
a benchmark's JSON and nothing else.

Usage: scripts/bench_summary.py FILE.json...
  (each a benchmark's standard output with --benchmark_format=json, where
  anything else the benchmark printed would spoil the JSON)

BM_<Subject>[/args][/modifiers] is compared with
BM_Baseline_<Subject>[/args][/modifiers], else with
BM_Baseline_<Subject>[/modifiers], else with BM_Baseline_<Subject>, where the
modifiers are what Google Benchmark appends for how it measured (real_time,
threads:N, ...). Each run's own counters follow its figures. A run states a
goal it is held to as a counter goal_<measure>, where the measure is one of
its counters, "seconds" (its time per iteration) or "x_baseline" (its ratio
to its baseline); the goals follow the figures, each measure beside its goal,
so that a regression shows in the log. The figures are never pass/fail; a
file that is missing or is not a benchmark's JSON is named, the others are
still summarised, and the exit status is 1.
"""

import json
import os
import sys

BASELINE = "BM_Baseline_"
GOAL = "goal_"
NANOSECONDS = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
# Name parts Google Benchmark appends for how a run was measured, after the
# arguments.
MODIFIERS = ("real_time", "process_time", "manual_time")
MODIFIER_PREFIXES = ("threads:", "iterations:", "repeats:", "min_time:", "min_warmup_time:")
# Members of a run that are not its own counters.
STANDARD_MEMBERS = {
    "name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
    "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit", "bytes_per_second",
    "items_per_second", "label", "error_occurred", "error_message", "skipped", "skip_message",
    "aggregate_name", "aggregate_unit",
}


def runs(path):
    with open(path, encoding="utf-8") as f:
        benchmarks = json.load(f)["benchmarks"]
    return {b["name"]: b for b in benchmarks if b.get("run_type", "iteration") == "iteration"}


def nanoseconds(run):
    return run["real_time"] * NANOSECONDS[run["time_unit"]]


def is_modifier(part):
    return part in MODIFIERS or part.startswith(MODIFIER_PREFIXES)


def baseline_of(name, by_name):
    if not name.startswith("BM_") or name.startswith(BASELINE):
        return None
    family, *parts = name[len("BM_"):].split("/")
    modifiers = [part for part in parts if is_modifier(part)]
    for candidate in ("/".join([family, *parts]), "/".join([family, *modifiers]), family):
        if BASELINE + candidate in by_name:
            return by_name[BASELINE + candidate]
    return None


def own_counters(run):
    """The run's own counters by name, goals included."""
    return {key: value for key, value in run.items()
            if key not in STANDARD_MEMBERS and isinstance(value, (int, float)) and not isinstance(value, bool)}


def counters(run):
    """The run's own counters but its goals, as name=value."""
    return "  ".join(f"{key}={value:.4g}" for key, value in own_counters(run).items() if not key.startswith(GOAL))


def goals(area, name, run, baseline):
    """A line for each goal of the run: the measure beside its goal."""
    own = own_counters(run)
    measures = dict(own, seconds=nanoseconds(run) / 1e9)
    if baseline and nanoseconds(baseline) > 0:
        measures["x_baseline"] = nanoseconds(run) / nanoseconds(baseline)
    lines = []
    for key, goal in own.items():
        if not key.startswith(GOAL):
            continue
        measure = key[len(GOAL):]
        figure = f"{measures[measure]:.4g}" if measure in measures else "-"
        lines.append(f"{area:<16} {name:<56} {measure}={figure}  goal {goal:.4g}")
    return lines


def main(paths):
    status = 0
    goal_lines = []
    for path in paths:
        area = os.path.basename(path).removesuffix(".json")
        try:
            by_name = runs(path)
        except (OSError, ValueError, KeyError, TypeError) as error:
            print(f"{area}: not a benchmark's JSON output ({path}: {error!r})")
            status = 1
            continue
        for name, run in by_name.items():
            line = f"{area:<16} {name:<56} {nanoseconds(run):>14.1f} ns"
            baseline = baseline_of(name, by_name)
            if baseline and nanoseconds(baseline) > 0:
                line += f"  {nanoseconds(run) / nanoseconds(baseline):6.2f}x {baseline['name']}"
            own = counters(run)
            print(f"{line}  {own}" if own else line)
            goal_lines += goals(area, name, run, baseline)
    if goal_lines:
        print("goals (figures, never pass/fail):")
        print("\n".join(goal_lines))
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
