"""The whole board started with its debug server and held at time 0, and a
debugger playing the guest through cpu0's view of memory, for the board's
end-to-end tests (test_board_*.py)."""

import re

import pytest

from opal_program import OpalProgram
from zrkopal.guest import Memory

BOARD = "ZRK_TQB2_Tessel_Z44_UVO"
CPU0 = f"component.{BOARD}.cpu0"
SECURE, NON_SECURE = 0, 1
TERMINAL = re.compile(r"^(telnetterminal\d): Listening for serial connection on port (\d+)$")
# The board never opens a window on the test's display: a test that wants
# the window names its own X server.
HEADLESS = {"DISPLAY": None, "WAYLAND_DISPLAY": None, "SDL_VIDEODRIVER": None}
# No terminal program is launched for a terminal nobody has connected to.
NO_TERMINAL_PROGRAMS = [setting for index in range(3)
                        for setting in ("--set", f"zrk_tqb2.telnetterminal{index}.start_telnet=false")]


def settings(**values):
    """--set options from board-relative paths: settings(**{"zrk_tqb2.x.y": 1})."""
    options = []
    for path, value in values.items():
        text = str(value).lower() if isinstance(value, bool) else str(value)
        options += ["--set", f"{path}={text}"]
    return options


class BoardProgram(OpalProgram):
    """The board, stopped at time 0 until a debugger runs it; the ports its
    terminals printed."""

    def __init__(self, program, *args, prefix=(), env=None):
        super().__init__(program, "--debug-start-stopped", *NO_TERMINAL_PROGRAMS, *args, prefix=prefix,
                         env={**HEADLESS, **(env or {})})
        self.terminal_ports = {}
        for line in self.output:
            found = TERMINAL.match(line)
            if found:
                self.terminal_ports[found.group(1)] = int(found.group(2))

    def run(self, client):
        client.call(1, "simulationTime_run")

    def guest(self, name="e2e.guest"):
        """cpu0's "Secure" memory through a new client."""
        return GuestMemory(self.client(name))


class GuestMemory(Memory):
    """cpu0's memory spaces, the "Secure" one unless another is named."""

    def __init__(self, client, space=SECURE):
        # Only cpu0's properties are asked for: another client of the test
        # would have to answer for its own.
        found = [info["instId"] for info in client.list_instances(prefix=CPU0) if info["instName"] == CPU0]
        assert found, f"no instance {CPU0}"
        super().__init__(client, found[0], space)


@pytest.fixture
def start_board(program):
    """Starts the board: start_board(*options, prefix=(), env=None)."""
    started = []

    def start(*args, **keywords):
        started.append(BoardProgram(program, *args, **keywords))
        return started[-1]
    yield start
    for board in started:
        board.stop()
