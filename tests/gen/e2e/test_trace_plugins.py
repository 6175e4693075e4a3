"""Trace plug-ins loaded with --trace-plugin: started with the tree's debug
interfaces, or refused with one line naming the library."""
import os
import shutil

import pytest


def built_plugin(variable):
    path = os.environ.get(variable)
    if not path or not os.path.isfile(path):
        pytest.fail(variable + " does not name a built test plug-in")
    return path


@pytest.fixture
def frequency_plugin():
    return built_plugin("ZRK_FREQUENCY_PLUGIN")


# The dividers' trace sources reach plug-ins through their trace-only debug
# interfaces in the map.
def test_a_plugin_receives_a_dividers_frequency_as_it_subscribes(run, frequency_plugin):
    result = run("--trace-plugin", frequency_plugin, "--run-time", "0")
    assert result.returncode == 0, result.stderr
    lines = result.stdout.splitlines()
    assert ("trace plug-in: ZRK_TQB2_Tessel_Z44_UVO.clk25Mhz output_frequency_Hz=25000000 on subscribing"
            in lines), result.stdout


def test_a_plugin_may_report_the_exit_code(run, frequency_plugin, monkeypatch):
    monkeypatch.setenv("ZRK_TEST_PLUGIN_EXITCODE", "3")
    assert run("--trace-plugin", frequency_plugin, "--run-time", "0").returncode == 3


# `library` is a path, or the variable that names a built one.
@pytest.mark.parametrize("library, status, message", [
    ("/nonexistent/plugin.so", None,
     "error: cannot load trace plug-in '/nonexistent/plugin.so': "
     "/nonexistent/plugin.so: cannot open shared object file: No such file or directory"),
    (os.path.abspath(__file__), None, "error: cannot load trace plug-in '{}': not an ELF file"),
    ("ZRK_NO_ENTRY_PLUGIN", None, "error: trace plug-in '{}' has no entry function rvx_trace_plugin_init"),
    ("ZRK_FREQUENCY_PLUGIN", "4", "error: trace plug-in '{}' refused to start (status 4)"),
])
def test_a_library_that_cannot_start_ends_the_run_with_one_line(run, monkeypatch, library, status, message):
    path = built_plugin(library) if library.startswith("ZRK_") else library
    if status:
        monkeypatch.setenv("ZRK_TEST_PLUGIN_STATUS", status)
    result = run("--trace-plugin", path, "--run-time", "0")
    assert result.returncode == 1
    assert result.stderr.splitlines() == [message.format(path)]


# The GUI poller, the terminals and the other host threads already run when a
# plug-in fails to start: ending there must not tear down what they use,
# wherever in their work the ending lands.
def test_a_start_that_fails_ends_with_status_one_every_time(run):
    for attempt in range(30):
        result = run("--trace-plugin", "/nonexistent/plugin.so", "--run-time", "0")
        assert (result.returncode, len(result.stderr.splitlines())) == (1, 1), (attempt, result)


def test_help_lists_the_option(run):
    assert ("    --trace-plugin FILE      Load a trace plug-in library (repeatable); a FILE\n"
            "                             without '/' is taken from the working folder\n") in run("--help").stdout


def test_a_name_without_a_slash_is_a_file_of_the_working_folder(run, frequency_plugin, tmp_path):
    (tmp_path / "here").mkdir()
    shutil.copy(frequency_plugin, tmp_path / "here" / "good.so")
    result = run("--trace-plugin", "good.so", "--run-time", "0", cwd=tmp_path / "here")
    assert result.returncode == 0, result.stderr
    assert "trace plug-in: " in result.stdout
    # Not a library that the loader finds on its search path.
    env = dict(os.environ, LD_LIBRARY_PATH=str(tmp_path / "here"))
    result = run("--trace-plugin", "good.so", "--run-time", "0", cwd=tmp_path, env=env)
    assert result.returncode == 1
    assert result.stderr.splitlines() == [
        "error: cannot load trace plug-in './good.so': ./good.so: cannot open shared object file: "
        "No such file or directory"]
