"""A bridge script that starts threads: the run ends as a run without them
does, a thread that is no daemon is waited for until it ends or a stop
comes, and one line names the threads left running. Each script ends whole
whatever another left running: its threads waited for, its atexit handlers
run and its open files flushed."""
import os
import signal
import subprocess

import pytest

from progress import communicate, let_pass

SCRIPT = """
import threading, time
def spin():
    while True:
        time.sleep(0.01)
def init():
    threading.Thread(target=spin, name={name!r}, daemon={daemon}).start()
def wrValue(i, v):
    pass
"""


def left_running(script, name):
    return (f"warning: the script '{script}' leaves threads running at its end ('{name}'); "
            "they stay until the process ends\n")


def start_scripts(program, tmp_path):
    """Starts a short run of the bridges' scripts already in tmp_path."""
    env = dict(os.environ, SYSTEMC_DISABLE_COPYRIGHT_MESSAGE="1")
    return subprocess.Popen([program, "--set", f"zrk_tqb2.v_path={tmp_path}", "--run-time", "0.001",
                             "--statistics"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)


def start(program, tmp_path, name, daemon):
    """Starts a short run whose I/O bridge's script starts one thread."""
    script = tmp_path / "velk_vio.py"
    script.write_text(SCRIPT.format(name=name, daemon=daemon))
    return start_scripts(program, tmp_path), script


def read_to_statistics(process):
    """The run's standard output up to its statistics, printed at its end."""
    lines = []
    for line in process.stdout:
        lines.append(line)
        if line.startswith("  simulated time:"):
            break
    return "".join(lines)


def test_a_daemon_thread_is_left_running_and_the_run_ends_as_usual(program, tmp_path):
    process, script = start(program, tmp_path, "ticker", True)
    out, err = communicate(process, within=120)
    assert process.returncode == 0, err
    assert "simulated time:" in out
    assert err == left_running(script, "ticker")


def test_a_thread_that_never_ends_is_waited_for_until_one_stop(program, tmp_path):
    process, script = start(program, tmp_path, "worker", False)
    try:
        read_to_statistics(process)
        let_pass(process.pid, 0.5)
        assert process.poll() is None, "the run's end waits for the thread"
        process.send_signal(signal.SIGTERM)
        _, err = communicate(process, within=60)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    assert process.returncode == 143, err
    assert err == left_running(script, "worker")


# A thread that is no daemon whose work comes after the run's end: it waits
# for the file "go", which the test makes once the statistics are out.
LATE_WORK = """
import atexit, os, threading, time
def work():
    while not os.path.exists({go!r}):
        time.sleep(0.01)
    print("late work done", flush=True)
def init():
    atexit.register(print, "atexit of the late script", flush=True)
    threading.Thread(target=work, name="late").start()
"""


@pytest.mark.parametrize("daemon_bridge, late_bridge", [("velk_vio", "velk_vsi0"), ("velk_vsi0", "velk_vio")])
def test_a_script_ends_whole_whatever_another_script_leaves_running(program, tmp_path, daemon_bridge,
                                                                     late_bridge):
    daemon_script = tmp_path / f"{daemon_bridge}.py"
    daemon_script.write_text(SCRIPT.format(name="ticker", daemon=True))
    (tmp_path / f"{late_bridge}.py").write_text(LATE_WORK.format(go=str(tmp_path / "go")))
    process = start_scripts(program, tmp_path)
    try:
        out = read_to_statistics(process)
        (tmp_path / "go").touch()
        rest, err = communicate(process, within=120)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    assert process.returncode == 0, err
    assert (out + rest).splitlines()[-2:] == ["late work done", "atexit of the late script"], out + rest
    assert err == left_running(daemon_script, "ticker")


# Bytes left in an open file's buffer, one line by an atexit handler.
OPEN_FILE = """
import atexit, threading, time
log = open({file!r}, "w")
def spin():
    while True:
        time.sleep(0.01)
def init():
    log.write("written at init\\n")
    atexit.register(log.write, "written at exit\\n")
    if {daemon}:
        threading.Thread(target=spin, name="ticker", daemon=True).start()
"""


@pytest.mark.parametrize("daemon", [False, True])
def test_a_file_the_script_left_open_holds_all_it_was_given(program, tmp_path, daemon):
    written = tmp_path / "written.txt"
    (tmp_path / "velk_vio.py").write_text(OPEN_FILE.format(file=str(written), daemon=daemon))
    process = start_scripts(program, tmp_path)
    _, err = communicate(process, within=120)
    assert process.returncode == 0, err
    assert written.read_text() == "written at init\nwritten at exit\n"
