"""GLINTRUN_FASTRAM turns the fast RAM on for a run: a configuration file it
cannot take ends the run with its messages and status 1, at once."""
import os

import pytest

RUN = ("--run-time", "0.001")


@pytest.mark.parametrize("variable, content, messages", [
    ("bad.cfg", "+ 4000000 4000000\nx\n",
     ["FastRAM: ERROR - Line 2, Unrecognised code 'x'",
      "FastRAM: ERROR - exit because of configuration failure in 'bad.cfg'"]),
    ("1", None, ["FastRAM: ERROR - Could not open 'FastRAM.cfg'"]),
], ids=["a bad line", "no FastRAM.cfg"])
def test_a_configuration_mistake_ends_the_run(run, tmp_path, variable, content, messages):
    if content is not None:
        (tmp_path / variable).write_text(content)
    # A run that hangs instead of ending fails on the timeout.
    result = run(*RUN, cwd=tmp_path, env={**os.environ, "GLINTRUN_FASTRAM": variable}, timeout=30)
    assert result.returncode == 1, result.stderr
    assert result.stderr.splitlines() == messages


def test_a_good_configuration_runs(run, tmp_path):
    (tmp_path / "FastRAM.cfg").write_text("T\n+ 0 4000000\nM ALL\n")
    result = run(*RUN, cwd=tmp_path, env={**os.environ, "GLINTRUN_FASTRAM": "on"}, timeout=60)
    assert result.returncode == 0, result.stderr
    assert "FastRAM: CONSTRUCTED" in result.stdout.splitlines()
    assert "FastRAM: Add range 0x00_00000000...00_03ffffff" in result.stdout.splitlines()

