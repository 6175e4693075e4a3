"""The program as a user starts it: options, listings, refusals and a short run."""
import json
import shutil

import pytest


def test_version_prints_the_banner_and_does_not_run(run):
    result = run("--version")
    assert result.returncode == 0
    assert "SystemC export layer 11.22.38" in result.stdout
    assert "Statistics" not in result.stdout


def test_help_shows_the_entry_usage_then_the_layer_options(run):
    result = run("--help")
    assert result.returncode == 0
    assert "-Q, --quantum N              Number of ticks to simulate per quantum (default to 10000)\n" in result.stdout
    assert result.stdout.index("--version") < result.stdout.index("--list-parameters")


def test_list_components_shows_the_tree_with_types(run):
    result = run("--list-components")
    assert result.returncode == 0
    lines = result.stdout.splitlines()
    assert "(top)  ZRK_TQB2_Tessel_Z44_UVO" in lines
    assert "  cpu0  VELKTesselZ44JXT" in lines
    assert "  cpu1  VELKTesselZ44JXT" in lines
    assert "  clk25Mhz  ClockDivider" in lines


def test_list_parameters_shows_what_can_be_set(run):
    result = run("--list-parameters")
    assert result.returncode == 0
    lines = result.stdout.splitlines()
    assert ("cpu0.INITSVTOR  int  default=268435456  range=0..4294967168  "
            "Secure vector-table offset at reset") in lines
    assert "NSC_CFG_0  bool  default=false  Whether 0x10000000..0x1FFFFFFF is non-secure-callable" in lines
    assert not any(".NUMIRQ" in line or ".master_id" in line for line in lines)


def test_list_parameters_as_json(run):
    result = run("--list-parameters=json")
    assert result.returncode == 0
    by_path = {item["path"]: item for item in json.loads(result.stdout)}
    assert by_path["cpu1.SAU"] == {"path": "cpu1.SAU", "type": "int", "default": "8", "min": 0, "max": 8,
                                   "description": "Number of SAU regions (0 => no SAU)"}


@pytest.mark.parametrize("args, message", [
    (["--set", "cpu2.SAU=1"], "error: unknown parameter 'cpu2.SAU'"),
    (["--set", "cpu0.SAU=9"], "error: bad value '9' for parameter 'cpu0.SAU' (int, range 0..8)"),
    (["--set", "NSC_CFG_0=perhaps"], "error: bad value 'perhaps' for parameter 'NSC_CFG_0' (bool)"),
    (["--set", "cpu0.NUMIRQ=16"], "error: parameter 'cpu0.NUMIRQ' is fixed by the platform at 232"),
    (["--frobnicate"], "error: unknown option '--frobnicate'"),
    (["--run-time", "-1"], "error: invalid --run-time value '-1'"),
    (["-Q", "-10"], "option '-Q' needs a tick count of 0 or more, not '-10'"),
    (["-M"], "option '-M' requires an argument"),
])
def test_bad_command_lines_fail_with_one_clear_line(run, args, message):
    result = run(*args)
    assert result.returncode == 1
    errors = result.stderr.strip().splitlines()
    assert len(errors) == 1, result.stderr
    assert message in errors[0]


def test_missing_processor_library_fails_with_one_line(run, program, tmp_path):
    lonely = tmp_path / "ZRK_TQB2_Tessel_Z44_UVO"
    shutil.copy(program, lonely)
    result = run("--run-time", "0.001", executable=str(lonely))
    assert result.returncode == 1
    errors = result.stderr.strip().splitlines()
    assert len(errors) == 1
    assert "libvelkjxtmodel.so" in errors[0]


def test_one_millisecond_counts_25000_cycles_of_25_mhz(run):
    result = run("--run-time", "0.001", "--statistics", "--set", "cpu1.SAU=4", "--set", "NSC_CFG_1=on")
    assert result.returncode == 0, result.stderr
    lines = [line.strip() for line in result.stdout.splitlines()]
    assert "simulated time:  0.001 s" in lines
    assert "ZRK_TQB2_Tessel_Z44_UVO.cpu0.ticks: 25000" in lines
    assert "ZRK_TQB2_Tessel_Z44_UVO.cpu1.ticks: 25000" in lines
