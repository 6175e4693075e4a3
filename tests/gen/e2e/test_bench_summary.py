"""scripts/bench_summary.py as CI's bench stage runs it: each goal a benchmark
states stands after the figures, its measure beside it."""
import json
import os
import subprocess
import sys

from opal_program import ROOT

SUMMARY = os.path.join(ROOT, "scripts", "bench_summary.py")


def summarise(tmp_path, benchmarks):
    path = tmp_path / "bench_area.json"
    path.write_text(json.dumps({"context": {}, "benchmarks": benchmarks}))
    result = subprocess.run([sys.executable, SUMMARY, str(path)], text=True, capture_output=True, check=False)
    assert result.returncode == 0, result.stderr
    return result.stdout.splitlines()


def run(name, nanoseconds, **counters):
    return {"name": name, "run_type": "iteration", "iterations": 1, "real_time": nanoseconds, "cpu_time": nanoseconds,
            "time_unit": "ns", **counters}


def test_each_goal_follows_the_figures_beside_its_measure(tmp_path):
    lines = summarise(tmp_path, [
        run("BM_Start/real_time", 2.5e8, page_faults=2000.0, goal_seconds=0.1),
        run("BM_Baseline_Start/real_time", 1e6),
        run("BM_Rest", 1e6, resident_MiB=41.5, goal_resident_MiB=45.78),
        run("BM_Copy/8", 6e7, goal_x_baseline=2.5),
        run("BM_Baseline_Copy/8", 3e7),
    ])
    heading = lines.index("goals (figures, never pass/fail):")
    goals = [line.split() for line in lines[heading + 1:]]
    assert goals == [["bench_area", "BM_Start/real_time", "seconds=0.25", "goal", "0.1"],
                     ["bench_area", "BM_Rest", "resident_MiB=41.5", "goal", "45.78"],
                     ["bench_area", "BM_Copy/8", "x_baseline=2", "goal", "2.5"]]
    # A goal is not one of the run's own counters.
    assert all("goal_" not in line for line in lines[:heading])

