"""Where a bridge's script and its Python come from: a script that is there
but cannot be read is an error naming it, after which the run goes on
without it and ends with status 1 (only a missing one is no script), and
the python3 on PATH, a virtual environment's included, serves the scripts
when it is the very Python of the program's library."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

import pytest

from board_program import NO_TERMINAL_PROGRAMS, settings
from test_ends import STOPPED, bridges, start  # noqa: F401 - start is a fixture

BRIDGE = "ZRK_TQB2_Tessel_Z44_UVO.zrk_tqb2.kpx_vio"


@pytest.mark.parametrize("kind, reason", [
    ("missing", None),
    ("folder", "not a regular file"),
    ("FIFO", "not a regular file"),
    ("link loop", "Too many levels of symbolic links"),
    ("link to nothing", "No such file or directory"),
])
def test_only_a_missing_script_is_no_script(start, tmp_path, kind, reason):
    folder = tmp_path / "bridges"
    folder.mkdir()
    script = folder / "velk_vio.py"
    if kind == "folder":
        script.mkdir()
    elif kind == "FIFO":
        os.mkfifo(script)
    elif kind == "link loop":
        script.symlink_to(script)
    elif kind == "link to nothing":
        script.symlink_to(folder / "gone.py")
    process = start(*settings(**{"zrk_tqb2.v_path": folder}), "--run-time", "0.001")
    out, err = process.communicate(timeout=60)
    # The run went on to its end.
    assert STOPPED in out.splitlines(), err
    if reason is None:
        assert (process.returncode, err) == (0, "")
    else:
        assert process.returncode == 1, err
        assert err.splitlines() == [f"error: {BRIDGE} cannot read its script '{script}': {reason}"]


def test_a_script_without_read_permission_is_named(program):
    """Run by a user other than root, who reads a file whatever its mode."""
    runuser = shutil.which("runuser")
    if os.geteuid() != 0 or runuser is None:
        pytest.skip("needs root and runuser to run the program as another user")
    with tempfile.TemporaryDirectory() as folder:
        os.chmod(folder, 0o755)
        script = os.path.join(folder, "velk_vio.py")
        with open(script, "w") as out:
            out.write("def init():\n    pass\n")
        os.chmod(script, 0)
        done = subprocess.run([runuser, "-u", "nobody", "--", program, *NO_TERMINAL_PROGRAMS,
                               *settings(**{"zrk_tqb2.v_path": folder}), "--run-time", "0.001"],
                              cwd=folder, capture_output=True, text=True, timeout=60,
                              env=dict(os.environ, SYSTEMC_DISABLE_COPYRIGHT_MESSAGE="1"))
    assert STOPPED in done.stdout.splitlines(), done.stderr
    assert done.returncode == 1, done.stderr
    assert done.stderr.splitlines() == [f"error: {BRIDGE} cannot read its script '{script}': Permission denied"]


# Shows the Python the script runs in and whether the module only the
# virtual environment holds imports.
SHOW_PYTHON = """\
import sys
def init():
    try:
        import venv_only
        found = venv_only.WHERE
    except ImportError:
        found = "ImportError"
    print("python:", sys.prefix, sys.executable, found, flush=True)
"""


def python_shown(start, folder, path):
    """(prefix, executable, what the import found) and standard error of a
    script run with `path` as PATH."""
    folder.mkdir()
    process = start(*bridges(folder, vio=SHOW_PYTHON), "--run-time", "0.001", env={"PATH": path})
    out, err = process.communicate(timeout=60)
    assert process.returncode == 0, err
    shown = [line.split()[1:] for line in out.splitlines() if line.startswith("python: ")]
    assert len(shown) == 1, out
    return shown[0], err


def test_without_path_the_default_search_path_is_searched(program, tmp_path):
    """As a shell does: not the current folder, here a virtual environment
    with a python3 beside its pyvenv.cfg."""
    environment = tmp_path / "venv"
    subprocess.run(["/usr/bin/python3", "-m", "venv", "--without-pip", str(environment)], check=True)
    (environment / "python3").symlink_to("bin/python3")
    bridges(tmp_path, vio=SHOW_PYTHON)
    env = {name: value for name, value in os.environ.items() if name != "PATH"}
    done = subprocess.run([program, *NO_TERMINAL_PROGRAMS, *settings(**{"zrk_tqb2.v_path": tmp_path / "bridges"}),
                           "--run-time", "0.001"], cwd=environment, capture_output=True, text=True,
                          timeout=60, env=dict(env, SYSTEMC_DISABLE_COPYRIGHT_MESSAGE="1"))
    assert done.returncode == 0, done.stderr
    shown = [line.split()[1:] for line in done.stdout.splitlines() if line.startswith("python: ")]
    assert [prefix for prefix, _, _ in shown] == [sys.base_prefix], done.stdout


# How the virtual environment first on PATH is changed, and whether it
# serves the scripts: where its Python lives decides, not its version line.
ENVIRONMENTS = ["as made", "a stale version line", "another install's home", "no home and another version",
                "a pyvenv.cfg that is a folder", "a PATH entry ending in /.", "neither home nor version",
                "keys in capitals and a stale version"]


@pytest.mark.parametrize("change", ENVIRONMENTS)
def test_a_virtual_environment_first_on_path_serves_the_scripts(start, tmp_path, change):
    # Without python3 on PATH the script runs with the library's own program.
    (_, own, _), _ = python_shown(start, tmp_path / "own", "/nonexistent")
    version = subprocess.run([own, "-c", "import sys; print('%d.%d.%d' % sys.version_info[:3])"],
                             capture_output=True, text=True, check=True).stdout.strip()
    environment = tmp_path / "venv"
    # A copied program leads nowhere: only the version line is left to judge by.
    copies = ["--copies"] if change == "no home and another version" else []
    subprocess.run([own, "-m", "venv", "--without-pip", *copies, str(environment)], check=True)
    major, minor, patch = version.split(".")
    site = environment / "lib" / f"python{major}.{minor}" / "site-packages"
    (site / "venv_only.py").write_text("WHERE = 'venv'\n")
    config = environment / "pyvenv.cfg"
    other, home = f"{major}.{minor}.{int(patch) + 1}", tmp_path / "other" / "bin"
    lines = config.read_text()
    stale = re.sub(r"(?m)^version\s*=.*$", f"version = {other}", lines)
    if change == "a stale version line":
        config.write_text(stale)
    elif change == "another install's home":
        config.write_text(re.sub(r"(?m)^home\s*=.*$", f"home = {home}", lines))
    elif change == "no home and another version":
        config.write_text(re.sub(r"(?m)^home\s*=.*\n", "", stale))
    elif change == "neither home nor version":
        config.write_text(re.sub(r"(?m)^(home|version)\s*=.*\n", "", lines))
    elif change == "keys in capitals and a stale version":
        config.write_text(re.sub(r"(?m)^(home|version)\b", lambda key: key[1].title(), stale))
    elif change == "a pyvenv.cfg that is a folder":
        config.unlink()
        config.mkdir()
    bin_folder = f"{environment / 'bin'}{'/.' if change.startswith('a PATH entry') else ''}"
    (prefix, executable, found), err = python_shown(start, tmp_path / "scripts", f"{bin_folder}:{os.environ['PATH']}")
    program = environment / "bin" / "python3"
    instead = f"; scripts run with '{own}' instead"
    turned_down = {
        "another install's home": f"was made from '{home}', not from the program's Python {version}",
        "no home and another version": f"is Python {other}, not the program's {version}",
        "a pyvenv.cfg that is a folder": f"cannot be used: '{config}' cannot be read: not a regular file",
    }
    if change not in turned_down:
        assert (os.path.realpath(prefix), executable, found) == (os.path.realpath(environment), str(program),
                                                                 "venv"), err
        assert "warning" not in err
    else:
        assert (executable, found) == (own, "ImportError"), err
        assert err.splitlines() == [f"warning: the virtual environment of python3 on PATH ('{program}') "
                                    + turned_down[change] + instead]
