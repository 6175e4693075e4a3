"""A bridge script that starts threads: the run ends as a run without them
does, a thread that is no daemon is waited for until it ends or a stop
comes, and one line names the threads left running."""
import os
import signal
import subprocess
import time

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


def start(program, tmp_path, name, daemon):
    """Starts a short run whose I/O bridge's script starts one thread."""
    script = tmp_path / "velk_vio.py"
    script.write_text(SCRIPT.format(name=name, daemon=daemon))
    env = dict(os.environ, SYSTEMC_DISABLE_COPYRIGHT_MESSAGE="1")
    process = subprocess.Popen([program, "--set", f"zrk_tqb2.v_path={tmp_path}", "--run-time", "0.001",
                                "--statistics"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
    return process, script


def test_a_daemon_thread_is_left_running_and_the_run_ends_as_usual(program, tmp_path):
    process, script = start(program, tmp_path, "ticker", True)
    out, err = process.communicate(timeout=120)
    assert process.returncode == 0, err
    assert "simulated time:" in out
    assert err == left_running(script, "ticker")


def test_a_thread_that_never_ends_is_waited_for_until_one_stop(program, tmp_path):
    process, script = start(program, tmp_path, "worker", False)
    try:
        for line in process.stdout:
            if line.startswith("  simulated time:"):
                break
        time.sleep(0.5)
        assert process.poll() is None, "the run's end waits for the thread"
        process.send_signal(signal.SIGTERM)
        _, err = process.communicate(timeout=60)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    assert process.returncode == 143, err
    assert err == left_running(script, "worker")
