"""The interpreter's module is taken only from beside the program, and only
when it comes from the program's own build; otherwise the bridge that found
its script says so in one line and runs without it."""
import os
import shutil

import pytest

MODULE = "libzrk_python_host.so"
BRIDGE = "ZRK_TQB2_Tessel_Z44_UVO.zrk_tqb2.kpx_vio"
# Writes a mark when the script's "init" runs.
SCRIPT = "def init():\n    open({mark!r}, 'w').close()\n"


def _copy_program(program, folder, module):
    """The program with the libraries it needs, and `module` (a path, or
    None) as its interpreter's module."""
    lonely = folder / os.path.basename(program)
    shutil.copy(program, lonely)
    for library in ("libvelkjxtmodel.so", "velk_singleton_registry.so"):
        shutil.copy(os.path.join(os.path.dirname(program), library), folder)
    if module:
        shutil.copy(module, folder / MODULE)
    return str(lonely)


def _run_vio_script(run, executable, tmp_path, **popen):
    scripts = tmp_path / "scripts"
    scripts.mkdir()
    mark = tmp_path / "init ran"
    (scripts / "velk_vio.py").write_text(SCRIPT.format(mark=str(mark)))
    result = run("--run-time", "0.001", "--set", f"zrk_tqb2.v_path={scripts}", executable=executable, timeout=60,
                 **popen)
    return result, scripts / "velk_vio.py", mark.exists()


@pytest.mark.parametrize("module, reason", [
    (None, "{beside}: cannot open shared object file: No such file or directory"),
    ("ZRK_OTHER_BUILD_PYTHON_HOST", "{beside} comes from another build of the program"),
    ("ZRK_NO_HOST_PYTHON_HOST", "zrkMakePythonScriptHost made no script host"),
])
def test_a_missing_or_refused_module_leaves_the_bridge_without_its_script(run, program, tmp_path, module, reason):
    program_folder = tmp_path / "program"
    program_folder.mkdir()
    executable = _copy_program(program, program_folder, module and os.environ[module])
    result, script, init_ran = _run_vio_script(run, executable, tmp_path)
    assert result.returncode == 0, result.stderr
    assert result.stderr.splitlines() == [f"error: {BRIDGE} cannot run its script '{script}': "
                                          + reason.format(beside=program_folder / MODULE)]
    assert not init_ran


def test_the_module_beside_a_copied_program_runs_the_script(run, program, tmp_path):
    program_folder = tmp_path / "program"
    program_folder.mkdir()
    executable = _copy_program(program, program_folder, os.path.join(os.path.dirname(program), MODULE))
    result, _, init_ran = _run_vio_script(run, executable, tmp_path)
    assert result.returncode == 0, result.stderr
    assert result.stderr == ""
    assert init_ran


def test_a_planted_module_is_never_loaded(run, program, tmp_path):
    """The program's own module, planted in the working folder and in a
    folder of LD_LIBRARY_PATH, is not taken when none lies beside the program."""
    program_folder, planted = tmp_path / "program", tmp_path / "planted"
    for folder in (program_folder, planted, tmp_path / "work"):
        folder.mkdir()
    executable = _copy_program(program, program_folder, None)
    own_module = os.path.join(os.path.dirname(program), MODULE)
    for folder in (planted, tmp_path / "work"):
        shutil.copy(own_module, folder / MODULE)
    env = dict(os.environ, LD_LIBRARY_PATH=str(planted))
    result, script, init_ran = _run_vio_script(run, executable, tmp_path, cwd=tmp_path / "work", env=env)
    assert result.returncode == 0, result.stderr
    assert result.stderr.splitlines() == [f"error: {BRIDGE} cannot run its script '{script}': "
                                          f"{program_folder / MODULE}: cannot open shared object file: "
                                          "No such file or directory"]
    assert not init_ran
