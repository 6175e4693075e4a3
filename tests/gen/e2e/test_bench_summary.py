"""scripts/bench_summary.py as CI's bench stage runs it: each goal a benchmark
states stands after the figures, its measure beside it with how sure it is; a
benchmark that failed fails the summary."""
import json
import os
import subprocess
import sys

from opal_program import ROOT

SUMMARY = os.path.join(ROOT, "scripts", "bench_summary.py")


def summarise(tmp_path, benchmarks, expected_status=0):
    path = tmp_path / "bench_area.json"
    path.write_text(json.dumps({"context": {}, "benchmarks": benchmarks}))
    result = subprocess.run([sys.executable, SUMMARY, str(path)], text=True, capture_output=True, check=False)
    assert result.returncode == expected_status, result.stdout + result.stderr
    return result.stdout.splitlines()


def run(name, nanoseconds, repetition=0, **counters):
    return {"name": name, "run_type": "iteration", "repetition_index": repetition, "iterations": 1,
            "real_time": nanoseconds, "cpu_time": nanoseconds, "time_unit": "ns", **counters}


def goal_rows(lines):
    heading = lines.index("goals (figures, never pass/fail):")
    return [line.split() for line in lines[heading + 1:] if not line.startswith("to resolve: ")]


def test_each_goal_follows_the_figures_beside_its_measure(tmp_path):
    lines = summarise(tmp_path, [
        run("BM_Start/real_time", 2.5e8, page_faults=2000.0, goal_seconds=0.1),
        run("BM_Baseline_Start/real_time", 1e6),
        run("BM_Rest", 1e6, resident_MiB=41.5, goal_resident_MiB=45.78),
        run("BM_Copy/8", 6e7, goal_x_baseline=2.5),
        run("BM_Baseline_Copy/8", 3e7),
    ])
    # One run resolves nothing: each goal says so.
    assert [row[:5] for row in goal_rows(lines)] == [
        ["bench_area", "BM_Start/real_time", "seconds=0.25", "goal", "0.1"],
        ["bench_area", "BM_Rest", "resident_MiB=41.5", "goal", "45.78"],
        ["bench_area", "BM_Copy/8", "x_baseline=2", "goal", "2.5"]]
    assert all(row[5] == "unresolved:" for row in goal_rows(lines))
    # A goal is not one of the run's own counters.
    heading = lines.index("goals (figures, never pass/fail):")
    assert all("goal_" not in line for line in lines[:heading])


def test_a_failed_or_skipped_goal_benchmark_fails_the_summary_with_its_message(tmp_path):
    lines = summarise(tmp_path, [
        run("BM_Start/real_time", 0.0, goal_seconds=0.1, error_occurred=True,
            error_message="the program did not start"),
        run("BM_Baseline_Start/real_time", 1e6),
        run("BM_Copy/8", 0.0, goal_x_baseline=2.5, skipped=True, skip_message="no copy"),
        run("BM_Baseline_Copy/8", 3e7),
    ], expected_status=1)
    text = "\n".join(lines)
    assert "BM_Start/real_time" in text and "FAILED: the program did not start" in text
    assert "FAILED: no copy" in text
    # No failed run shows a figure, least of all a perfect one.
    failed = [line for line in lines if "FAILED" in line]
    assert len(failed) == 4 and not any(" ns" in line or "x " in line.split("goal")[0] for line in failed), failed
    assert [row[:4] for row in goal_rows(lines)] == [
        ["bench_area", "BM_Start/real_time", "seconds=-", "goal"],
        ["bench_area", "BM_Copy/8", "x_baseline=-", "goal"]]


def repetitions(name, times, **counters):
    return [run(name, time, index, **counters) for index, time in enumerate(times)]


def test_repetitions_resolve_a_goal_only_when_all_lie_on_one_side(tmp_path):
    baseline = repetitions("BM_Baseline_Copy/8", [1e7] * 5)
    cases = [
        ([2.0e7, 2.1e7, 2.2e7, 2.3e7, 2.4e7], "met"),        # 2.0-2.4 against a goal of 2.5
        ([2.6e7, 2.7e7, 2.8e7, 2.9e7, 3.0e7], "missed"),
        ([2.0e7, 2.2e7, 2.4e7, 2.6e7, 2.8e7], "unresolved:"),  # on both sides
    ]
    for times, verdict in cases:
        lines = summarise(tmp_path, baseline + repetitions("BM_Copy/8", times, goal_x_baseline=2.5))
        [row] = goal_rows(lines)
        # The median ratio, then the count and spread of the five.
        assert row[2:4] == ["x_baseline=2.2" if verdict == "met" else
                            "x_baseline=2.8" if verdict == "missed" else "x_baseline=2.4", "(n=5,"], lines
        assert verdict in row, lines
        resolve = [line for line in lines if line.startswith("to resolve: ")]
        assert bool(resolve) == (verdict == "unresolved:"), lines
    # The command it names runs the benchmark and its baseline with enough repetitions.
    assert "--benchmark_filter='^BM_(Baseline_)?Copy(/|$)'" in resolve[0]
    assert "--benchmark_repetitions=" in resolve[0] and "scripts/bench_summary.py" in resolve[0]
