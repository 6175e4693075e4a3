"""The runnable examples of a Markdown page (the README, the worked
sequences), each with the output the page shows for it, and how one is run
and its output compared.

A `text` block that follows a runnable block in the same section, with only
prose between, is what that block prints on standard output; numbers that
VARYING matches (where a stop landed) may be any."""

import os
import re
import shlex

from board_program import HEADLESS, TERMINAL
from opal_program import ROOT, OpalProgram
from progress import run_to_end

FENCED = re.compile(r"^```(\w*)\n(.*?)^```$", re.MULTILINE | re.DOTALL)
HEADING = re.compile(r"^#+ (.*)$", re.MULTILINE)
RUNNABLE = ("sh", "shell", "python")
# The command that starts the board for a debugger, and the ports the pages
# show it and its terminals on (those of a board started with the ports free).
DEBUG_BOARD = "scripts/run.sh --debug-server"
DEBUG_PORT = 7100
TERMINAL_PORTS = (5000, 5001, 5002)
TERMINALS = len(TERMINAL_PORTS)
# Numbers of the shown output that change from run to run: where the stop
# landed.
VARYING = re.compile(r"(?<='ticks': )\d+")
TIMEOUT = 120


class Block:
    def __init__(self, page, language, body, line, end, section):
        self.page, self.language, self.body, self.line, self.end = page, language, body, line, end
        self.section = section
        self.output = None

    @property
    def where(self):
        return f"{self.page} line {self.line}"

    def uses_debug_server(self):
        return self.language == "python" or "zrkopal" in self.body


def read_page(path):
    with open(path) as file:
        return file.read()


def headings(text):
    """The page's headings outside its blocks (where a line that begins
    with "# " is a comment), each with where it begins."""
    fences = list(FENCED.finditer(text))
    return [(found.start(), found.group(1)) for found in HEADING.finditer(text)
            if not any(fence.start() < found.start() < fence.end() for fence in fences)]


def blocks(path):
    """The page's runnable blocks in order, each with the output the page
    shows for it (None where it shows none) and the title of its section."""
    text = read_page(path)
    page = os.path.relpath(path, ROOT)
    titles = headings(text)
    found = []
    for match in FENCED.finditer(text):
        language, body = match.groups()
        if language in RUNNABLE:
            section = next((title for start, title in reversed(titles) if start < match.start()), None)
            found.append(Block(page, language, body, text.count("\n", 0, match.start()) + 1, match.end(), section))
        elif language == "text" and found and found[-1].output is None:
            between = text[found[-1].end:match.start()]
            if "```" not in between and not HEADING.search(between):
                found[-1].output = body
    return found


def logical_lines(body):
    """The block's commands, continuation lines joined."""
    return re.sub(r"\s*\\\n\s*", " ", body).splitlines()


def with_board_ports(body, debug_port, terminal_ports):
    """The block with the ports the pages show replaced by those of the
    board it runs against."""
    ports = {DEBUG_PORT: debug_port, **dict(zip(TERMINAL_PORTS, terminal_ports))}
    return re.sub(r"\b(" + "|".join(map(str, ports)) + r")\b", lambda found: str(ports[int(found.group())]), body)


def start_debug_board(program, command):
    """The board a page's start command starts, from the top of the source
    tree as the pages say, with its debug server and its terminals on free
    ports (port, terminal_ports)."""
    options = shlex.split(command.split(" #")[0])[1:]
    assert "--debug-server" in options, command
    options.remove("--debug-server")  # on a free port: OpalProgram adds --debug-server=0
    board = OpalProgram(program, *options, env=HEADLESS, cwd=ROOT)
    ports = dict(found.groups() for found in map(TERMINAL.match, board.output) if found)
    try:
        while len(ports) < TERMINALS:
            ports.update([board.wait_for_line(TERMINAL.pattern).groups()])
    except AssertionError:
        board.stop()
        raise
    board.terminal_ports = [int(ports[f"telnetterminal{index}"]) for index in range(TERMINALS)]
    return board


def environment(**variables):
    env = dict(os.environ, SYSTEMC_DISABLE_COPYRIGHT_MESSAGE="1", **variables)
    for name in HEADLESS:
        env.pop(name, None)
    return env


def output_pattern(shown):
    """The shown output as one regular expression."""
    pattern = re.escape(shown)
    for number in set(VARYING.findall(shown)):
        pattern = pattern.replace(number, r"\d+")
    return pattern


def check_shown_output(block, stdout):
    if block.output is not None:
        assert re.fullmatch(output_pattern(block.output), stdout), \
            f"{block.where} prints:\n{stdout}\nwhere the page shows:\n{block.output}"


def run_block(block, command, stdin, cwd, **variables):
    """Runs the block's text through command; returns what it printed,
    once it ended with status 0."""
    done = run_to_end(command, input=stdin, cwd=cwd, env=environment(**variables), text=True,
                          capture_output=True, within=TIMEOUT, check=False)
    assert done.returncode == 0, (f"{block.where}: status {done.returncode}\n{stdin}\n"
                                  f"stdout:\n{done.stdout}\nstderr:\n{done.stderr}")
    return done.stdout
