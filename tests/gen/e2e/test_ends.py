"""Every end of a run finishes what it started: trace plug-ins end as
libraries do at a normal exit, a start-up cut short leaves as they were
only the outputs that held data (they may be inputs not yet known) and
settles the rest, loaded scripts end at a failure, a stop ends a script's end that
waits for ever, lines of one run on one file keep their order, an output is
never an input however it is named, and programs the simulator starts get the
signals a shell gives. Each case starts the program as a user would and reads
the bytes on disk."""
import os
import re
import signal
import subprocess
import sys
import time

import pytest

from board_program import NO_TERMINAL_PROGRAMS, settings, start_board  # noqa: F401 - start_board is a fixture
from progress import communicate, let_pass, wait_within
from test_board_terminal import RX_ENABLE, TX_ENABLE, TX_FULL, poll_until
from test_hostile_files import lines_until_the_end
from test_signals import fill, full_pipe, starting

# UART0 and UART1 at platform type 0 (their non-secure aliases), with their
# data, state and control registers at 0x0, 0x4 and 0x8.
UARTS = {"UART0": 0x40004000, "UART1": 0x40005000}
STOPPED = "Info: /OSCI/SystemC: Simulation stopped by user."


@pytest.fixture
def start(program):
    """Starts the program with no terminal program and waits until it handles SIGINT."""
    yield from starting(program, *NO_TERMINAL_PROGRAMS)


def wait_for_line(process, wanted, stream="stdout"):
    for line in getattr(process, stream):
        if line == wanted + "\n":
            return
    pytest.fail(f"the program never printed {wanted!r} on {stream}")


def stalled_start_up(start, *options, env=None):
    """The program held in a start-up step that never returns."""
    process = start("--trace-plugin", os.environ["ZRK_STALLING_PLUGIN"], *options, env=env)
    wait_for_line(process, "stalling plug-in: started")
    return process


# A watchdog end: one signal, start-up still held 3 s later. A forced end: a
# second signal after the first's grace.
def end_stalled_start_up(process, how):
    process.send_signal(signal.SIGTERM)
    if how == "forced":
        let_pass(process.pid, 1.5)
        process.send_signal(signal.SIGTERM)
    _, err = communicate(process, within=60)
    return process.returncode, err


ENDS_OF_A_STALLED_START_UP = [("watchdog", 143), ("forced", -signal.SIGTERM)]


# --- Trace plug-ins end as libraries do -------------------------------------------------------------


def summary_written(summary):
    """Whether the summary plug-in's file holds its lines up to its end."""
    lines = summary.read_text().splitlines()
    interfaces = [line for line in lines if line.startswith("interface: ")]
    return ("interface: ZRK_TQB2_Tessel_Z44_UVO.zrk_tqb2.UART0" in interfaces
            and lines[len(interfaces):] == ["atexit: the run ended", f"summary: {len(interfaces)} debug interfaces"])


@pytest.mark.parametrize("end", ["run time", "SIGTERM", "SIGINT", "failure", "a start that throws"])
def test_a_plugin_writes_its_summary_at_every_end(start, tmp_path, end):
    summary, ends = tmp_path / "summary.txt", tmp_path / "ends.txt"
    env = {"ZRK_TEST_SUMMARY_FILE": str(summary), "ZRK_TEST_SUMMARY_ENDS": str(ends)}
    if end == "a start that throws":
        env["ZRK_TEST_SUMMARY_THROW"] = "1"
    plugin = os.environ["ZRK_SUMMARY_PLUGIN"]
    options = {"run time": ["--run-time", "0.001"], "failure": ["--trace-plugin", "/nonexistent/plugin.so"]}
    process = start("--trace-plugin", plugin, *options.get(end, []), env=env)
    if end.startswith("SIG"):
        poll_until(summary.exists, "the plug-in's start", process.pid)
        let_pass(process.pid, 0.5)
        process.send_signal(getattr(signal, end))
    _, err = communicate(process, within=60)
    status = {"run time": 0, "SIGTERM": 143, "SIGINT": 130, "failure": 1, "a start that throws": 1}[end]
    assert process.returncode == status, err
    if end == "a start that throws":
        assert f"error: trace plug-in '{plugin}' failed in its start: no summary wanted" in err, err
    assert summary_written(summary), summary.read_text()
    assert ends.read_text() == "destructor function: ran\n"


def test_a_plugin_given_twice_ends_once(start, tmp_path):
    """One library, started twice: its destructor function runs once."""
    summary, ends = tmp_path / "summary.txt", tmp_path / "ends.txt"
    plugin = os.environ["ZRK_SUMMARY_PLUGIN"]
    process = start("--trace-plugin", plugin, "--trace-plugin", plugin, "--run-time", "0.001",
                    env={"ZRK_TEST_SUMMARY_FILE": str(summary), "ZRK_TEST_SUMMARY_ENDS": str(ends)})
    _, err = communicate(process, within=60)
    assert process.returncode == 0, err
    assert ends.read_text() == "destructor function: ran\n"


def await_delivery(process, number):
    """Waits until the signal sent to the process is no longer pending: a
    handler took it, or it ended the process."""
    def taken():
        if process.poll() is not None:
            return True
        with open(f"/proc/{process.pid}/status") as status:
            pending = next(int(line.split()[1], 16) for line in status if line.startswith("ShdPnd:"))
        return not pending >> (number - 1) & 1
    wait_within(taken, process.pid, f"signal {number} delivered", within=60)


@pytest.fixture
def held_end(start, tmp_path):
    """Starts a run of 1 ms with the summary plug-in (its file summary.txt)
    and returns it once the plug-in's end holds the exit steps, with what
    lets the end go on."""
    hold = tmp_path / "hold"
    os.mkfifo(hold)
    # Opened both ways, so that neither side's open waits for the other.
    release = os.open(hold, os.O_RDWR)

    def start_held(*options, env, **popen):
        env = {**env, "ZRK_TEST_SUMMARY_FILE": str(tmp_path / "summary.txt"), "ZRK_TEST_SUMMARY_HOLD": str(hold)}
        process = start("--trace-plugin", os.environ["ZRK_SUMMARY_PLUGIN"], *options, "--run-time", "0.001",
                        env=env, **popen)
        wait_for_line(process, "summary plug-in: ending", stream="stderr")
        return process, lambda: os.write(release, b"x")

    yield start_held
    os.close(release)


# The run ends at its run time (the scripts end with it); the signals come
# while the plug-in's end holds the exit steps. One stop lets every step
# finish and the status is the signal's; a second SIGTERM after the first's
# grace forces the end at once, the plug-in's end cut short.
@pytest.mark.parametrize("signals, status", [
    ((signal.SIGTERM,), 143), ((signal.SIGINT,), 130), ((signal.SIGHUP,), 129),
    ((signal.SIGTERM, signal.SIGTERM), -signal.SIGTERM),
], ids=["SIGTERM", "SIGINT", "SIGHUP", "SIGTERM twice"])
def test_a_stop_during_the_exit_steps_lets_them_finish(held_end, tmp_path, signals, status):
    vio = tmp_path / "vio.txt"
    process, release = held_end(*bridges(tmp_path), env={"ZRK_TEST_VIO_FILE": str(vio)})
    for count, number in enumerate(signals):
        if count:
            time.sleep(1.5)
        process.send_signal(number)
        await_delivery(process, number)
    release()
    _, err = communicate(process, within=60)
    assert process.returncode == status, err
    assert summary_written(tmp_path / "summary.txt") == (status > 0), (tmp_path / "summary.txt").read_text()
    assert vio.read_text() == "vio: loaded\nvio: atexit\n"


def ended(process, why):
    """The program's standard output and error once it has ended; a test
    failure naming `why` when it does not end within a generous limit."""
    return communicate(process, within=120, what=f"the program never ended: {why}")


def test_a_stop_ends_a_final_flush_whose_reader_takes_nothing(held_end, tmp_path):
    """The plug-in's end prints its summary on standard output, whose reader
    stays and has taken nothing since the run's end."""
    reader, writer = os.pipe()
    try:
        process, release = held_end(env={"ZRK_TEST_SUMMARY_ECHO": "1"}, stdout=writer)
        fill(f"/proc/self/fd/{writer}")
        process.send_signal(signal.SIGTERM)
        await_delivery(process, signal.SIGTERM)
        release()
        _, err = ended(process, "the final flush was never given up")
    finally:
        os.close(reader)
        os.close(writer)
    assert process.returncode == 143, err
    assert err == "error: cannot write standard output: it took no output for 1 s after the stop\n"
    assert summary_written(tmp_path / "summary.txt"), (tmp_path / "summary.txt").read_text()


# A failed write is a failure whatever stop came: a stop decides the status
# only of output it gave up.
@pytest.mark.parametrize("stopped", [False, True], ids=["", "and a stop"])
def test_standard_output_failing_in_the_exit_steps_is_an_error(held_end, tmp_path, stopped):
    """The plug-in's end prints its summary on standard output, whose reader
    has gone by then (`| head -c 3000`)."""
    process, release = held_end(env={"ZRK_TEST_SUMMARY_ECHO": "1"})
    process.stdout.close()
    if stopped:
        process.send_signal(signal.SIGTERM)
        await_delivery(process, signal.SIGTERM)
    release()
    _, err = ended(process, "the exit steps never finished")
    assert process.returncode == 1, err
    assert err == "error: cannot write standard output: Broken pipe\n"
    assert summary_written(tmp_path / "summary.txt"), (tmp_path / "summary.txt").read_text()


def left_unfinished(what):
    return f"error: interrupted while ending: {what} made no progress after the stop and was left unfinished\n"


HELD_END_LEFT = left_unfinished("the trace plug-ins' end")


@pytest.mark.parametrize("held", ["plug-in's end", "final flush"])
def test_a_stop_bounds_an_exit_step_that_waits_for_ever(held_end, held):
    """One SIGTERM while the plug-in's end holds the exit steps: when the end
    is never released, or when it is and its summary then waits in the final
    flush on a pipe nobody reads, the process ends once the step has stopped
    working, with one line naming it."""
    reader, writer = full_pipe()
    try:
        process, release = held_end(env={"ZRK_TEST_SUMMARY_STREAM": f"/proc/{os.getpid()}/fd/{writer}"})
        process.send_signal(signal.SIGTERM)
        await_delivery(process, signal.SIGTERM)
        if held == "final flush":
            release()
        _, err = ended(process, f"a SIGTERM never ended the {held} that waits for ever")
    finally:
        os.close(reader)
        os.close(writer)
    left = {"plug-in's end": HELD_END_LEFT, "final flush": left_unfinished("the final flush of the output streams")}
    assert (process.returncode, err) == (143, left[held])


@pytest.mark.parametrize("when", ["during the run", "under timeout"])
def test_a_stop_before_the_end_bounds_an_exit_step_that_waits_for_ever(program, tmp_path, when):
    """The stop comes before the plug-in's end holds the exit steps: during
    the run, or from `timeout`, which sends SIGTERM to the program and then
    to its group (one stop)."""
    hold = tmp_path / "hold"
    os.mkfifo(hold)
    keep = os.open(hold, os.O_RDWR)
    env = dict(os.environ, SYSTEMC_DISABLE_COPYRIGHT_MESSAGE="1", ZRK_TEST_SUMMARY_HOLD=str(hold),
               ZRK_TEST_SUMMARY_FILE=str(tmp_path / "summary.txt"))
    command = [program, *NO_TERMINAL_PROGRAMS, "--trace-plugin", os.environ["ZRK_SUMMARY_PLUGIN"]]
    if when == "under timeout":
        command = ["timeout", "--preserve-status", "3", *command]
    try:
        process = subprocess.Popen(command, text=True, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if when == "during the run":
            poll_until((tmp_path / "summary.txt").exists, "the plug-in's start", process.pid)
            process.send_signal(signal.SIGTERM)
        _, err = ended(process, "a SIGTERM never ended an exit step that waits for ever")
    finally:
        os.close(keep)  # the end, still held, reads the FIFO's end and goes on
    assert process.returncode == 143, err
    assert err.endswith("summary plug-in: ending\n" + HELD_END_LEFT), err


# --- An end before every input is known leaves the outputs as they were ------------------------------


def left_as_it_was(path):
    return (f"warning: the output file '{path}' is left as it was: "
            "the run ended before all its inputs were known")


@pytest.mark.parametrize("how, status", ENDS_OF_A_STALLED_START_UP)
def test_a_start_up_cut_short_leaves_the_outputs_as_they_were(start, tmp_path, how, status):
    """The plug-in stalls start-up after the UARTs opened their files: the
    log's file is UART1's input too."""
    both, uart = tmp_path / "both.txt", tmp_path / "u.txt"
    for path in (both, uart):
        path.write_text(f"OLD {path.name}\n")
    process = stalled_start_up(start, "--log", str(both), *settings(**{
        "zrk_tqb2.UART0.out_file": uart, "zrk_tqb2.UART1.in_file": both}))
    returned, err = end_stalled_start_up(process, how)
    assert returned == status, err
    for path in (both, uart):
        assert path.read_text() == f"OLD {path.name}\n"
        assert left_as_it_was(path) in err.splitlines()
    if how == "watchdog":
        assert err.splitlines()[0] == "error: interrupted during start-up"


# A script whose init waits for ever, without processor time.
WAITING_INIT = "import time\ndef init():\n    print('init: waiting', flush=True)\n    time.sleep(1000)\n"


@pytest.mark.parametrize("end, status", [("a script without init", 1), *ENDS_OF_A_STALLED_START_UP])
def test_an_end_before_the_uarts_open_their_files_keeps_an_input_named_as_the_log(start, tmp_path, end, status):
    """The scripts load before the UARTs open their files: UART0's input,
    also the log, is not known yet when the run ends."""
    both = tmp_path / "both.txt"
    both.write_text("THE INPUT\n")
    script = "x = 1\n" if end == "a script without init" else WAITING_INIT
    process = start("--log", str(both), *bridges(tmp_path, vio=script),
                    *settings(**{"zrk_tqb2.UART0.in_file": both}), "--run-time", "0.001")
    if end == "a script without init":
        _, err = communicate(process, within=60)
        returned = process.returncode
    else:
        wait_for_line(process, "init: waiting")
        returned, err = end_stalled_start_up(process, end)
    assert returned == status, err
    assert both.read_text() == "THE INPUT\n"
    assert left_as_it_was(both) in err.splitlines()


@pytest.mark.parametrize("end", ["--version", "a script without init"])
def test_an_early_end_settles_a_log_it_created_without_a_line(run, tmp_path, end):
    """A file the run created loses nothing when settled: only one that held
    data is left as it was (the cases above)."""
    fresh = tmp_path / "fresh.log"
    # --version ends before a start that waits for the SIGINT handler sees it.
    if end == "--version":
        result = run("--log", str(fresh), "--version", timeout=60)
    else:
        result = run(*NO_TERMINAL_PROGRAMS, "--log", str(fresh), *bridges(tmp_path, vio="x = 1\n"),
                     "--run-time", "0.001", timeout=60)
    err = result.stderr
    assert result.returncode == (0 if end == "--version" else 1), err
    assert fresh.exists()
    assert "is left as it was" not in err, err


# --- Loaded scripts end at a failure --------------------------------------------------------------------

# An I/O bridge script that writes through a buffered file, and once more at its end.
VIO_SCRIPT = """\
import atexit, os
out = open(os.environ["ZRK_TEST_VIO_FILE"], "w")
out.write("vio: loaded\\n")
atexit.register(lambda: out.write("vio: atexit\\n"))
def init():
    print("vio: ready", flush=True)
"""


def bridges(tmp_path, vio=VIO_SCRIPT, **scripts):
    """A bridge folder with velk_vio.py and the named other scripts: the --set of v_path."""
    folder = tmp_path / "bridges"
    folder.mkdir()
    (folder / "velk_vio.py").write_text(vio)
    for name, text in scripts.items():
        (folder / f"{name}.py").write_text(text)
    return settings(**{"zrk_tqb2.v_path": folder})


@pytest.mark.parametrize("failure", ["a script without init", "a bad image", "the start-up watchdog"])
def test_a_failure_ends_the_loaded_scripts(start, tmp_path, failure):
    written = tmp_path / "vio.txt"
    env = {"ZRK_TEST_VIO_FILE": str(written)}
    if failure == "a script without init":
        process = start(*bridges(tmp_path, velk_vsi0="x = 1\n"), "--run-time", "0.001", env=env)
    elif failure == "a bad image":
        image = tmp_path / "bad.elf"
        image.write_bytes(b"not an image")
        process = start(*bridges(tmp_path), "--load", str(image), "--run-time", "0.001", env=env)
    else:
        process = stalled_start_up(start, *bridges(tmp_path), env=env)
        process.send_signal(signal.SIGTERM)
    _, err = communicate(process, within=60)
    assert process.returncode == (143 if failure == "the start-up watchdog" else 1), err
    assert written.read_text() == "vio: loaded\nvio: atexit\n"


# --- A stop ends a script's end that waits for ever -----------------------------------------------------


def test_a_stop_ends_a_script_end_that_sleeps(start, tmp_path):
    process = start(*bridges(tmp_path, vio=VIO_SCRIPT + "import time\natexit.register(time.sleep, 1000)\n"),
                    env={"ZRK_TEST_VIO_FILE": str(tmp_path / "vio.txt")})
    wait_for_line(process, "vio: ready")
    process.send_signal(signal.SIGTERM)
    _, err = communicate(process, within=60)
    assert process.returncode == 143, err
    assert err == (f"warning: the script '{tmp_path}/bridges/velk_vio.py' had not ended 1 s after the stop; "
                   "it is left as it is until the process ends\n")


def test_a_stop_ends_a_script_end_held_by_a_fifo_nobody_reads(start, tmp_path):
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    # A reader that reads nothing: the script's last flush fills the pipe and waits.
    reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    # The pipe takes 64 KiB: the first 60,000 bytes go at once, the next 8,000
    # wait in the file's buffer for the script's end.
    script = VIO_SCRIPT + (f"held = open({str(fifo)!r}, 'w')\n"
                           "held.write('x' * 60000)\nheld.flush()\nheld.write('y' * 8000)\n")
    try:
        process = start(*bridges(tmp_path, vio=script), env={"ZRK_TEST_VIO_FILE": str(tmp_path / "vio.txt")})
        wait_for_line(process, "vio: ready")
        process.send_signal(signal.SIGTERM)
        _, err = communicate(process, within=60)
    finally:
        os.close(reader)
    assert process.returncode == 143, err
    assert "had not ended 1 s after the stop" in err


# --- Lines of one run on one file keep their order -----------------------------------------------------


def send_line(board, guest, uart, text):
    base = UARTS[uart]
    guest.write32(base + 0x8, TX_ENABLE)
    for byte in text:
        poll_until(lambda: not guest.read32(base + 0x4) & TX_FULL, "the transmit holding register",
                   guest.client.clock)
        guest.write32(base, byte)


def test_lines_on_a_shared_file_land_in_the_order_they_were_made(start_board, tmp_path):
    shared = tmp_path / "shared.txt"
    # Buffered, as by default: each UART would gather 4 KiB before it writes.
    board = start_board("--log", str(shared),
                        *settings(**{"zrk_tqb2.UART0.out_file": shared, "zrk_tqb2.UART1.out_file": shared}))
    guest = board.guest()
    board.run(board.client("e2e.run"))
    send_line(board, guest, "UART0", b"first line, from UART0\n")
    send_line(board, guest, "UART1", b"second line, from UART1\n")
    # Sent once the UART has taken the last character and a character period has passed.
    poll_until(lambda: "second line" in shared.read_text(), "UART1's line on the file", board.process.pid)
    board.process.terminate()
    lines_until_the_end(board)
    lines = shared.read_text().splitlines()
    order = [lines.index("first line, from UART0"), lines.index("second line, from UART1"),
             max(i for i, line in enumerate(lines) if STOPPED in line)]
    assert order == sorted(order), lines


# A bridge script that prints a line between the UARTs' lines: once the file "go" appears in its
# folder, it prints, then makes the file "done" there.
BETWEEN_SCRIPT = """\
import os, sys, threading, time
def between():
    while not os.path.exists({folder!r} + "/go"):
        time.sleep(0.01)
    print("vio: between the lines", file=sys.{stream})
    open({folder!r} + "/done", "w").close()
def init():
    threading.Thread(target=between, daemon=True).start()
"""


# Standard output's pipe, and standard error's beside the log, each named both ways: the UARTs'
# lines, a script's line between them (which standard output on a pipe would keep in its block)
# and the program's stop line arrive on that stream in the order they were made.
@pytest.mark.parametrize("stream, options, stopped", [
    ("stdout", settings(**{"zrk_tqb2.UART0.out_file": "/dev/stdout", "zrk_tqb2.UART1.out_file": "/dev/fd/1"}),
     lambda line: line == STOPPED),
    ("stderr", ["--log", "/dev/stderr",
                *settings(**{"zrk_tqb2.UART0.out_file": "/dev/stderr", "zrk_tqb2.UART1.out_file": "/dev/fd/2"})],
     lambda line: line.endswith(": " + STOPPED)),
])
def test_lines_on_a_shared_pipe_land_in_the_order_they_were_made(start_board, tmp_path, stream, options, stopped):
    # Buffered, as by default: each UART would gather 4 KiB before it writes.
    board = start_board(*bridges(tmp_path, vio=BETWEEN_SCRIPT.format(folder=str(tmp_path), stream=stream)),
                        *options)
    guest = board.guest()
    board.run(board.client("e2e.run"))
    send_line(board, guest, "UART0", b"first line, from UART0\n")
    board.wait_for_line("^first line, from UART0$")
    (tmp_path / "go").touch()
    poll_until((tmp_path / "done").exists, "the script's line", board.process.pid)
    send_line(board, guest, "UART1", b"second line, from UART1\n")
    board.wait_for_line("^second line, from UART1$")
    board.process.terminate()
    lines = lines_until_the_end(board)
    # Both streams are read at once: only lines of the one stream keep an order between them.
    order = [lines.index("first line, from UART0"), lines.index("vio: between the lines"),
             lines.index("second line, from UART1"), max(i for i, line in enumerate(lines) if stopped(line))]
    assert order == sorted(order), lines


def test_a_file_on_its_own_keeps_its_buffer(start_board, tmp_path):
    alone = tmp_path / "alone.txt"
    board = start_board(*settings(**{"zrk_tqb2.UART0.out_file": alone}))
    guest = board.guest()
    board.run(board.client("e2e.run"))
    send_line(board, guest, "UART0", b"a line\n")
    let_pass(board.process.pid, 1)
    assert alone.read_text() == "", "a file no other output writes gathers its lines"
    board.process.terminate()
    lines_until_the_end(board)
    assert alone.read_text() == "a line\n"


# --- An output is never an input, however it is named -------------------------------------------------


def test_a_module_the_script_imports_is_refused_as_the_log(start, tmp_path):
    script = VIO_SCRIPT.replace("import atexit, os", "import atexit, os, helper")
    options = bridges(tmp_path, vio=script, helper="VALUE = 1\n")
    helper = tmp_path / "bridges" / "helper.py"
    process = start("--log", str(helper), *options, "--run-time", "0.001",
                    env={"ZRK_TEST_VIO_FILE": str(tmp_path / "vio.txt")})
    _, err = communicate(process, within=60)
    assert process.returncode == 1, err
    assert f"error: cannot write the output file '{helper}': it is one of the run's inputs" in err
    assert helper.read_text() == "VALUE = 1\n"


# Imports ZRK_TEST_MODULE from the folder ZRK_TEST_LIB as it loads.
CACHED_IMPORT = """\
import importlib, os, sys
sys.path.insert(0, os.environ["ZRK_TEST_LIB"])
importlib.import_module(os.environ["ZRK_TEST_MODULE"])
def init():
    pass
"""


@pytest.mark.parametrize("module, source", [("shared", "shared.py"), ("space.shared", "space/shared.py")],
                         ids=["a module", "a namespace package's module"])
def test_a_module_imported_from_its_cache_is_refused_as_the_log(start, tmp_path, module, source):
    """Python reads such a module from __pycache__ and only looks at its source."""
    lib = tmp_path / "lib"
    path = lib / source
    path.parent.mkdir(parents=True)
    path.write_text("VALUE = 1\n")
    options = bridges(tmp_path, vio=CACHED_IMPORT)
    env = {"ZRK_TEST_LIB": str(lib), "ZRK_TEST_MODULE": module, "PYTHONDONTWRITEBYTECODE": ""}
    cached = start(*options, "--run-time", "0.001", env=env)
    _, err = communicate(cached, within=60)
    assert cached.returncode == 0, err
    assert list((path.parent / "__pycache__").glob("shared.*.pyc")), "the first run caches the module"
    process = start("--log", str(path), *options, "--run-time", "0.001", env=env)
    _, err = communicate(process, within=60)
    assert process.returncode == 1, err
    assert f"error: cannot write the output file '{path}': it is one of the run's inputs" in err.splitlines()
    assert path.read_text() == "VALUE = 1\n"


# Imports helper, beside the script, once the run has begun (once the log's
# file changed: a stat, which reads nothing) from a thread of init.
LATE_IMPORT = """\
import os, threading, time
HELPER = os.path.join(os.path.dirname(__file__), "helper.py")
BEFORE = os.stat(HELPER).st_size
def later():
    while os.stat(HELPER).st_size == BEFORE:
        time.sleep(0.01)
    import helper
def init():
    threading.Thread(target=later, daemon=True).start()
"""


def test_a_module_beside_the_script_is_refused_as_the_log_before_it_is_imported(start, tmp_path):
    options = bridges(tmp_path, vio=LATE_IMPORT, helper="VALUE = 1\n")
    helper = tmp_path / "bridges" / "helper.py"
    process = start("--log", str(helper), *options, "--run-time", "0.001")
    _, err = communicate(process, within=60)
    assert process.returncode == 1, err
    assert f"error: cannot write the output file '{helper}': it is one of the run's inputs" in err.splitlines()
    assert helper.read_text() == "VALUE = 1\n"


def module_in_a_namespace_package(folder):
    (folder / "space").mkdir()
    return folder / "space" / "helper.py"


def module_linked_from_a_package(folder):
    (folder / "package").mkdir()
    (folder / "package" / "__init__.py").write_text("")
    target = folder.parent / "elsewhere" / "helper.py"
    target.parent.mkdir()
    (folder / "package" / "helper.py").symlink_to(target)
    return target


def module_among_many_files(folder):
    for number in range(30000):
        (folder / f"data{number}.txt").touch()
    return folder / "helper.py"


@pytest.mark.parametrize("place", [module_in_a_namespace_package, module_linked_from_a_package,
                                   module_among_many_files])
def test_a_module_below_the_script_s_folder_is_refused_as_the_log(start, tmp_path, place):
    options = bridges(tmp_path, vio="def init():\n    pass\n")
    helper = place(tmp_path / "bridges")
    helper.write_text("VALUE = 1\n")
    process = start("--log", str(helper), *options, "--run-time", "0.001")
    _, err = communicate(process, within=120)
    assert process.returncode == 1, err
    assert f"error: cannot write the output file '{helper}': it is one of the run's inputs" in err.splitlines()
    assert helper.read_text() == "VALUE = 1\n"


def test_a_log_inside_a_package_of_the_script_s_folder_is_written(start, tmp_path):
    options = bridges(tmp_path, vio="def init():\n    pass\n")
    package = tmp_path / "bridges" / "package"
    package.mkdir()
    (package / "__init__.py").write_text("")
    log = package / "run.log"
    log.write_text("an earlier run's log\n")
    process = start("--log", str(log), *options, "--run-time", "0.001")
    _, err = communicate(process, within=60)
    assert process.returncode == 0, err
    assert "earlier" not in log.read_text() and "Simulation stopped by user" in log.read_text()


REFUSED = "it is one of the run's outputs"


# Once the file "go" appears in its folder, a daemon thread of init reads a
# file 1000 times, prints what the reads found and renames "go" to "done".
READS_DURING_THE_RUN = """\
import importlib, os, sys, threading, time
FOLDER, READ = os.path.dirname(__file__), os.environ["ZRK_TEST_READ"]
def read():
    if READ.endswith(".py"):
        sys.path.insert(0, os.path.dirname(READ))
        importlib.import_module("elsewhere")
        return "imported"
    with open(READ) as f:
        return "read " + repr(f.read())
def later():
    while not os.path.exists(os.path.join(FOLDER, "go")):
        time.sleep(0.01)
    found = set()
    for _ in range(1000):
        try:
            found.add(read())
        except Exception as error:
            found.add(f"refused: {type(error).__name__} {error.filename} {getattr(error, 'strerror', '')}")
    os.rename(os.path.join(FOLDER, "go"), os.path.join(FOLDER, "done"))
    print("found:", sorted(found), flush=True)
def init():
    threading.Thread(target=later, daemon=True).start()
"""


@pytest.mark.parametrize("kind", ["a file this run created", "a file that held data", "a module the log emptied"])
def test_a_script_reads_an_output_unless_the_run_destroyed_its_data(start_board, tmp_path, kind):
    """During the run, a read of a file whose data the run truncated is
    refused, with one line however often it is tried; a file the run made
    is read as it is."""
    read = tmp_path / "uart0.txt"
    options = []
    if kind == "a module the log emptied":
        read = tmp_path / "elsewhere" / "elsewhere.py"
        read.parent.mkdir()
        read.write_text("VALUE = 'old data'\n")
        options = ["--log", str(read)]
    elif kind == "a file that held data":
        read.write_text("old data\n")
    board = start_board(*bridges(tmp_path, vio=READS_DURING_THE_RUN), *options,
                        *settings(**{"zrk_tqb2.UART0.out_file": tmp_path / "uart0.txt"}),
                        env={"ZRK_TEST_READ": str(read)})
    board.run(board.client("e2e.run"))
    (tmp_path / "bridges" / "go").touch()
    poll_until((tmp_path / "bridges" / "done").exists, "the script's reads", board.process.pid)
    board.process.send_signal(signal.SIGINT)
    lines = lines_until_the_end(board)
    refusals = [line for line in lines if "a script may not read" in line]
    if kind == "a file this run created":
        # The stop's own status: no error.
        assert (board.process.returncode, refusals) == (128 + signal.SIGINT, []), lines
        assert f"found: {['read ' + repr('')]}" in lines
    else:
        assert board.process.returncode == 1, lines
        assert f"found: {[f'refused: PermissionError {read} ' + REFUSED]}" in lines
        assert refusals == [f"error: a script may not read '{read}': " + REFUSED]


@pytest.mark.parametrize("uarts", [("UART0", "UART0"), ("UART1", "UART0")], ids=["one UART", "two UARTs"])
def test_a_given_descriptor_is_refused_as_an_output_on_an_input(run, tmp_path, uarts):
    shared = tmp_path / "shared.txt"
    shared.write_text("THE INPUT\n")
    descriptor = os.open(shared, os.O_WRONLY | os.O_APPEND)
    options = settings(**{f"zrk_tqb2.{uarts[0]}.out_file": f"/dev/fd/{descriptor}",
                          f"zrk_tqb2.{uarts[1]}.in_file": shared})
    try:
        result = run(*NO_TERMINAL_PROGRAMS, *options, "--run-time", "0.001", pass_fds=(descriptor,), timeout=60)
    finally:
        os.close(descriptor)
    assert result.returncode == 1, result.stderr
    assert "it is one of the run's inputs" in result.stdout + result.stderr
    assert shared.read_text() == "THE INPUT\n"


# --- Programs the simulator starts get the signals a shell gives ----------------------------------------


def default_signals(found):
    """Whether the /proc status lines at `found` block nothing and ignore
    neither SIGPIPE nor SIGXFSZ, as a shell started from a terminal does."""
    masks = dict(line.split(":") for line in found.read_text().splitlines())
    ignored = int(masks["SigIgn"], 16) & (1 << (signal.SIGPIPE - 1) | 1 << (signal.SIGXFSZ - 1))
    return int(masks["SigBlk"], 16) == 0 and ignored == 0


SIGNAL_MASKS = "grep -E '^Sig(Ign|Blk)' /proc/self/status"


def test_a_scripts_child_gets_the_default_signals(start, tmp_path):
    found = tmp_path / "child.txt"
    command = f"(yes | head -1) > {found}.yes 2>&1; {SIGNAL_MASKS} > {found}"
    script = VIO_SCRIPT.replace("def init():\n", f"def init():\n    os.system({command!r})\n")
    process = start(*bridges(tmp_path, vio=script), "--run-time", "0.001",
                    env={"ZRK_TEST_VIO_FILE": str(tmp_path / "vio.txt")})
    _, err = communicate(process, within=60)
    assert process.returncode == 0, err
    assert (tmp_path / "child.txt.yes").read_text() == "y\n"
    assert default_signals(found), found.read_text()


def test_the_terminal_program_gets_the_default_signals(start_board, tmp_path):
    found = tmp_path / "terminal.txt"
    command = f"{SIGNAL_MASKS} > {found}.part; mv {found}.part {found} # %port"
    board = start_board(*settings(**{"zrk_tqb2.telnetterminal0.start_telnet": True,
                                     "zrk_tqb2.telnetterminal0.terminal_command": command}))
    # The terminal starts its program when the guest enables UART0's receiver.
    board.guest().write32(UARTS["UART0"] + 0x8, RX_ENABLE)
    board.run(board.client("e2e.run"))
    poll_until(found.exists, "the terminal program", board.process.pid)
    assert default_signals(found), found.read_text()


# --- The embedded interpreter takes its own install ----------------------------------------------------


def test_the_interpreter_takes_its_own_library_whatever_python3_is_first_on_path(start, tmp_path):
    """Another install of the same version first on PATH (a landmark of its
    standard library is enough for Python to take it) is passed over, with
    one line."""
    version = f"python{sys.version_info.major}.{sys.version_info.minor}"
    other = tmp_path / "other"
    (other / "lib" / version).mkdir(parents=True)
    (other / "lib" / version / "os.py").write_text("raise ImportError('the other install')\n")
    (other / "bin").mkdir()
    (other / "bin" / "python3").write_text("#!/bin/sh\nexit 1\n")
    (other / "bin" / "python3").chmod(0o755)
    script = VIO_SCRIPT.replace("def init():\n", "def init():\n"
                                "    import sys\n    print('stdlib:', os.__file__, sys.executable, flush=True)\n")
    env = {"ZRK_TEST_VIO_FILE": str(tmp_path / "vio.txt"), "PATH": f"{other / 'bin'}:{os.environ['PATH']}"}
    process = start(*bridges(tmp_path, vio=script), "--run-time", "0.001", env=env)
    out, err = communicate(process, within=60)
    assert process.returncode == 0, err
    shown = [line.split() for line in out.splitlines() if line.startswith("stdlib: ")]
    assert len(shown) == 1, out
    stdlib, executable = shown[0][1:]
    assert not stdlib.startswith(str(other)) and not executable.startswith(str(other)), out
    assert os.path.basename(executable) == version
    minor = version[len("python"):]
    passed_over = (re.escape(f"warning: python3 on PATH ('{other / 'bin' / 'python3'}') is another install of "
                             f"Python {minor} than the program's {minor}") + r"\.\d+"
                   + re.escape(f"; scripts run with '{executable}' instead"))
    assert any(re.fullmatch(passed_over, line) for line in err.splitlines()), err
