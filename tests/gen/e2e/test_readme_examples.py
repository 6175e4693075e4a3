"""The README's examples, run as a reader would run them, so that a stale
example fails: each `sh` block as one shell script in a scratch folder that
links the source tree's entries (so that its relative paths hold and what it
writes stays there), with `scripts/run.sh` replaced by the built program, a
run that names no `--run-time` given a short one, paths under /tmp/ moved
into the scratch folder, and the test's own Python as `python3`. The blocks
that use the debug client (`zrkopal`, and the `python` block) run against
one board started with its debug server on a free port, in the README's
order. `shell` blocks are left alone: they need what a test does not have (a
display, a device, a file of the reader's, a client that waits)."""

import os
import re
import shlex
import subprocess
import sys

import pytest

from board_program import HEADLESS, BoardProgram
from opal_program import ROOT

README = os.path.join(ROOT, "README.md")
FENCED = re.compile(r"^```(\w*)\n(.*?)^```$", re.MULTILINE | re.DOTALL)
# Options after which the program ends by itself.
ENDS_BY_ITSELF = ("--run-time", "--help", "--list-components", "--list-parameters", "--version")
SHORT_RUN = "--run-time 0.01"
TIMEOUT = 120


def examples():
    """(language, body, line number) of each fenced block the test runs."""
    with open(README) as readme:
        text = readme.read()
    return [(language, body, text.count("\n", 0, found.start()) + 1)
            for found in FENCED.finditer(text) for language, body in [found.groups()]
            if language in ("sh", "python")]


def uses_debug_server(language, body):
    return language == "python" or "zrkopal" in body


def logical_lines(body):
    """The block's commands, continuation lines joined."""
    return re.sub(r"\s*\\\n\s*", " ", body).splitlines()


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


def shell_script(body, program, scratch, port=None):
    # The README's /tmp/ paths move first, so that a program or scratch
    # folder that itself lies below /tmp/ keeps its path.
    lines = [with_short_run(line.replace("/tmp/", f"{scratch}/"), program) for line in logical_lines(body)]
    script = "\n".join(lines)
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


def run_example(command, stdin, scratch, line, **variables):
    env = dict(os.environ, SYSTEMC_DISABLE_COPYRIGHT_MESSAGE="1", **variables)
    for name in HEADLESS:
        env.pop(name, None)
    done = subprocess.run(command, input=stdin, cwd=scratch, env=env, text=True, capture_output=True,
                          timeout=TIMEOUT, check=False)
    assert done.returncode == 0, (f"README line {line}: status {done.returncode}\n{stdin}\n"
                                  f"stdout:\n{done.stdout}\nstderr:\n{done.stderr}")


STANDALONE = [(body, line) for language, body, line in examples() if not uses_debug_server(language, body)]


@pytest.mark.parametrize("body, line", STANDALONE, ids=[f"line{line}" for _, line in STANDALONE])
def test_a_shell_example_runs(program, scratch, body, line):
    run_example(["bash"], shell_script(body, program, scratch), scratch, line)


def test_the_debugger_examples_run_against_a_board(program, scratch):
    board = BoardProgram(program)
    try:
        for language, body, line in examples():
            if not uses_debug_server(language, body):
                continue
            if language == "python":
                # Run from the folder, as the README says: PYTHONPATH=tools.
                run_example([sys.executable, "-"], body.replace("7100", str(board.port)), scratch, line,
                            PYTHONPATH="tools")
            else:
                run_example(["bash"], shell_script(body, program, scratch, board.port), scratch, line)
    finally:
        board.stop()


def test_the_readme_has_examples_of_each_kind():
    kinds = {(language, uses_debug_server(language, body)) for language, body, _ in examples()}
    assert kinds == {("sh", False), ("sh", True), ("python", True)}
