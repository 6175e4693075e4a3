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
threads:N, ...). Each run's own counters follow its figures. Where a file
holds repetitions (--benchmark_repetitions), each figure is their median, with
their count and spread; a ratio is taken repetition by repetition.

A run states a goal it is held to as a counter goal_<measure>, where the
measure is one of its counters, "seconds" (its time per iteration) or
"x_baseline" (its ratio to its baseline); the goals follow the figures, each
measure beside its goal with how sure it is: met or missed when at least
RESOLVING repetitions all lie on one side of the goal, else unresolved, with
the one command that runs that benchmark long enough to tell. Goals are
figures, never pass/fail. A benchmark that failed or was skipped
(SkipWithError) is named with its message, and so is a file that is missing
or is not a benchmark's JSON; the others are still summarised, and the exit
status is 1.
"""

import json
import os
import statistics
import sys

BASELINE = "BM_Baseline_"
GOAL = "goal_"
# Repetitions that must all lie on one side of a goal to resolve it.
RESOLVING = 5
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
    """Each run's repetitions by name, in the file's order."""
    with open(path, encoding="utf-8") as f:
        benchmarks = json.load(f)["benchmarks"]
    by_name = {}
    for b in benchmarks:
        if b.get("run_type", "iteration") == "iteration":
            by_name.setdefault(b["name"], []).append(b)
    return by_name


def failure(repetitions):
    """The message of a repetition that failed or was skipped, else None."""
    for run in repetitions:
        if run.get("error_occurred"):
            return run.get("error_message") or "failed"
        if run.get("skipped"):
            return run.get("skip_message") or "skipped"
    return None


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


def ratios(repetitions, baseline):
    """The run's ratios to its baseline, repetition by repetition where both
    have as many, else each against the baseline's median."""
    if not baseline:
        return []
    if len(baseline) == len(repetitions):
        pairs = zip(repetitions, baseline)
    else:
        middle = statistics.median(nanoseconds(run) for run in baseline)
        pairs = ((run, {"real_time": middle, "time_unit": "ns"}) for run in repetitions)
    return [nanoseconds(run) / nanoseconds(base) for run, base in pairs if nanoseconds(base) > 0]


def values(measure, repetitions, baseline):
    """The measure in each repetition: seconds, x_baseline or a counter."""
    if measure == "seconds":
        return [nanoseconds(run) / 1e9 for run in repetitions]
    if measure == "x_baseline":
        return ratios(repetitions, baseline)
    return [run[measure] for run in repetitions if measure in own_counters(run)]


def spread(figures):
    """' (n=R, spread P%)' for repetitions, empty for one run."""
    if len(figures) < 2:
        return ""
    middle = statistics.median(figures)
    width = (max(figures) - min(figures)) / middle * 100 if middle else float("inf")
    return f" (n={len(figures)}, spread {width:.1f}%)"


def figures_line(area, name, repetitions, baseline):
    times = [nanoseconds(run) for run in repetitions]
    line = f"{area:<16} {name:<56} {statistics.median(times):>14.1f} ns{spread(times)}"
    own_ratios = ratios(repetitions, baseline)
    if own_ratios:
        line += f"  {statistics.median(own_ratios):6.2f}x {baseline[0]['name']}"
    own = "  ".join(f"{key}={statistics.median(values(key, repetitions, baseline)):.4g}"
                    for key in own_counters(repetitions[0]) if not key.startswith(GOAL))
    return f"{line}  {own}" if own else line


def verdict(figures, goal):
    """How sure the figures are of the goal, an upper bound."""
    if len(figures) >= RESOLVING and max(figures) <= goal:
        return "met"
    if len(figures) >= RESOLVING and min(figures) > goal:
        return "missed"
    if len(figures) < RESOLVING:
        return f"unresolved: {len(figures)} of the {RESOLVING} repetitions it takes"
    return f"unresolved: its repetitions ({min(figures):.4g} to {max(figures):.4g}) lie on both sides"


def longer_run(path, name):
    """The command that runs a benchmark and its baseline long enough to
    resolve its goal."""
    family = name[len("BM_"):].split("/")[0]
    program = os.path.relpath(path.removesuffix(".json"))
    return (f"{program} --benchmark_filter='^BM_(Baseline_)?{family}(/|$)' "
            f"--benchmark_repetitions={2 * RESOLVING} --benchmark_enable_random_interleaving=true "
            f"--benchmark_format=json >{family}.json && scripts/bench_summary.py {family}.json")


def goals(area, name, repetitions, baseline, failed):
    """A line for each goal of the run: the measure beside its goal and how
    sure it is, and the commands that would resolve those it cannot."""
    lines = []
    for key, goal in own_counters(repetitions[0]).items():
        if not key.startswith(GOAL):
            continue
        measure = key[len(GOAL):]
        head = f"{area:<16} {name:<56}"
        if failed:
            lines.append(f"{head} {measure}=-  goal {goal:.4g}  FAILED: {failed}")
            continue
        figures = values(measure, repetitions, baseline)
        if not figures:
            lines.append(f"{head} {measure}=-  goal {goal:.4g}  FAILED: no {measure} measured")
            continue
        lines.append(f"{head} {measure}={statistics.median(figures):.4g}{spread(figures)}  goal {goal:.4g}  "
                     f"{verdict(figures, goal)}")
    return lines


def main(paths):
    status = 0
    goal_lines = []
    unresolved = []
    for path in paths:
        area = os.path.basename(path).removesuffix(".json")
        try:
            by_name = runs(path)
        except (OSError, ValueError, KeyError, TypeError) as error:
            print(f"{area}: not a benchmark's JSON output ({path}: {error!r})")
            status = 1
            continue
        for name, repetitions in by_name.items():
            baseline = baseline_of(name, by_name)
            failed = failure(repetitions)
            if failed:
                print(f"{area:<16} {name:<56} FAILED: {failed}")
                status = 1
            else:
                print(figures_line(area, name, repetitions, baseline))
            lines = goals(area, name, repetitions, baseline, failed)
            goal_lines += lines
            if any("unresolved" in line for line in lines) and longer_run(path, name) not in unresolved:
                unresolved.append(longer_run(path, name))
    if goal_lines:
        print("goals (figures, never pass/fail):")
        print("\n".join(goal_lines))
    for command in unresolved:
        print(f"to resolve: {command}")
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
