"""The README's examples, run as a reader would run them, so that a stale
example fails, and what they print compared with what the README shows.

Each `sh` block runs as one shell script in a scratch folder that links the
source tree's entries (so that its relative paths hold and what it writes
stays there), with `scripts/run.sh` replaced by the built program, a run that
names no `--run-time` given a short one, paths under /tmp/ moved into the
scratch folder, and the test's own Python as `python3`. Each command of a
`shell` block runs the same way, but for those that NOT_RUN names with the
reason, and the one that starts the board for a debugger: the board the
debug client's blocks (`zrkopal`, and the `python` block) then drive, in the
README's order, before it is stopped as the README says.

A `text` block that follows a runnable block in the same section, with only
prose between, is what that block prints on standard output."""

import os
import re
import shlex
import signal
import sys

import pytest

from doc_examples import (DEBUG_BOARD, FENCED, TIMEOUT, check_shown_output, logical_lines, read_page, run_block,
                          start_debug_board, with_board_ports)
from doc_examples import blocks as page_blocks
from opal_program import ROOT
from progress import ended

README = os.path.join(ROOT, "README.md")
# Options after which the program ends by itself.
ENDS_BY_ITSELF = ("--run-time", "--help", "--list-components", "--list-parameters", "--version")
SHORT_RUN = "--run-time 0.01"
# Commands of `shell` blocks that cannot run here, by their beginning.
NOT_RUN = {
    "scripts/test.sh": "runs every test, this one among them",
    "scripts/run.sh --set zrk_tqb2.telnetterminal0.mode=raw": "serves the reader's nc until it ends",
    "nc 127.0.0.1": "waits for the reader's typing",
    "scripts/run.sh --load": "loads the reader's own images",
    "python3 tests/gen/e2e/opal_referee.py": "referees the program for half an hour (CI runs it briefly)",
    "scripts/build.sh build-san": "builds the sanitized tree",
}
# The README stops the board the debugger examples drive with Ctrl-C:
# status 130.
STOPPED_STATUS = 128 + signal.SIGINT
# Lines of the README's examples, each a regular expression that exactly one
# line of the example's output matches, where the README names them in its
# prose: the example is the block that holds the key.
PRINTED = {
    "velk_vio.py": [r"velk_vio: ready"],
    "--save-checkpoint": [r"Checkpoint saved into .*"],
    "--restore-checkpoint": [r"Checkpoint restored from .*"],
}


def readme():
    return read_page(README)


def blocks():
    return page_blocks(README)


def not_run(command):
    return next((reason for start, reason in NOT_RUN.items() if command.startswith(start)), None)


def runnable_commands(block):
    """The block's commands the test runs here."""
    lines = logical_lines(block.body)
    if block.language != "shell":
        return lines
    return [line for line in lines if not not_run(line) and not line.startswith(DEBUG_BOARD)]


def with_short_run(line, program):
    """The line with the program for scripts/run.sh, and a short run when it
    names nothing that ends the run."""
    command, hash_, comment = line.partition(" #")
    if not command.startswith("scripts/run.sh"):
        return line
    command = command.replace("scripts/run.sh", shlex.quote(program), 1).rstrip()
    if not any(option in command for option in ENDS_BY_ITSELF):
        command += " " + SHORT_RUN
    return command + hash_ + comment


def shell_script(lines, program, scratch, port=None):
    # The README's /tmp/ paths move first, so that a program or scratch
    # folder that itself lies below /tmp/ keeps its path.
    script = "\n".join(with_short_run(line.replace("/tmp/", f"{scratch}/"), program) for line in lines)
    if port is not None:
        script = script.replace("-m zrkopal", f"-m zrkopal --port {port}").replace("--port 7100", f"--port {port}")
    # The test's own Python stands for python3 (one on PATH may be a slow
    # launcher of another).
    return f"set -euxo pipefail\npython3() {{ {shlex.quote(sys.executable)} \"$@\"; }}\n{script}\n"


@pytest.fixture
def scratch(tmp_path):
    """A folder whose entries link those of the source tree."""
    for entry in os.listdir(ROOT):
        os.symlink(os.path.join(ROOT, entry), tmp_path / entry)
    return tmp_path


def check_output(block, stdout):
    check_shown_output(block, stdout)
    for key, patterns in PRINTED.items():
        if key in block.body:
            for pattern in patterns:
                lines = [line for line in stdout.splitlines() if re.fullmatch(pattern, line)]
                assert len(lines) == 1, f"{block.where}: {len(lines)} lines match {pattern!r} in:\n{stdout}"


def run_example(block, command, stdin, scratch, **variables):
    check_output(block, run_block(block, command, stdin, scratch, **variables))


STANDALONE = [block for block in blocks() if not block.uses_debug_server() and runnable_commands(block)]


@pytest.mark.parametrize("block", STANDALONE, ids=[f"line{block.line}" for block in STANDALONE])
def test_a_shell_example_runs(program, scratch, block):
    run_example(block, ["bash"], shell_script(runnable_commands(block), program, scratch), scratch)


def debug_board_command():
    found = [line for block in blocks() if block.language == "shell" for line in logical_lines(block.body)
             if line.startswith(DEBUG_BOARD)]
    assert len(found) == 1, f"the README starts the board for a debugger {len(found)} times"
    return found[0]


def quoted_line(start):
    """The first text in double quotes in the README that begins with start."""
    found = re.search(r'"(' + re.escape(start) + r'[^"]*)"', readme())
    assert found, f"the README quotes no line beginning with {start!r}"
    return found.group(1)


def terminal_lines():
    """The lines the README shows the terminals print at start-up."""
    return next(body for language, body in FENCED.findall(readme())
                if language == "text" and body.startswith("telnetterminal0:")).splitlines()


def with_any_port(line):
    """The line as a regular expression in which its port, its last number,
    may be any (the test's ports are those that were free)."""
    return "^" + re.sub(r"\d+$", r"\\d+", re.escape(line)) + "$"


def test_the_debugger_examples_run_against_the_board_the_readme_starts(program, scratch):
    board = start_debug_board(program, debug_board_command())
    try:
        for expected in [quoted_line("Opal debug server listening on ")] + terminal_lines():
            pattern = with_any_port(expected)
            if not any(re.search(pattern, line) for line in board.output):
                board.wait_for_line(pattern)
        for block in blocks():
            if not block.uses_debug_server():
                continue
            if block.language == "python":
                # Run from the folder, as the README says: PYTHONPATH=tools;
                # twice, the second time on a board already past its start.
                for _ in range(2):
                    run_example(block, [sys.executable, "-"], with_board_ports(block.body, board.port, board.terminal_ports),
                                scratch, PYTHONPATH="tools")
            else:
                # In the reader's shell the first block's export holds for the next.
                run_example(block, ["bash"], shell_script(logical_lines(block.body), program, scratch, board.port),
                            scratch, PYTHONPATH="tools")
        board.process.send_signal(signal.SIGINT)
        assert ended(board.process, within=TIMEOUT) == STOPPED_STATUS
    finally:
        board.stop()


def test_each_command_left_out_is_still_in_the_readme():
    commands = [line for block in blocks() if block.language == "shell" for line in logical_lines(block.body)]
    stale = [start for start in NOT_RUN if not any(line.startswith(start) for line in commands)]
    assert not stale, f"NOT_RUN names commands the README no longer has: {stale}"


def test_the_readme_has_examples_of_each_kind():
    kinds = {(block.language, block.uses_debug_server()) for block in blocks()}
    assert {("sh", False), ("sh", True), ("python", True), ("shell", False)} <= kinds
    assert any(block.output for block in blocks())
