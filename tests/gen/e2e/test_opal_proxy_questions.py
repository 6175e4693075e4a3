"""Questions the program asks a debugger through event sources, left open as
hostile debuggers would (test_opal_debugger_questions.py has the others):
the source, streams and stream calls a proxy event source passes on and the
source of an event buffer's stream keep neither a new debugger nor simulated
time waiting, on cpu0 and the DMA controller. Each case starts a board of
its own."""

import pytest

from board_program import start_board  # noqa: F401 - start_board is a fixture
from test_opal_debugger_questions import OPEN, OPEN_IDS, questions_left_open

ASKED = [(ask, name) for ask in ("proxy source", "proxy stream", "proxy call", "buffer stream")
         for name in ("cpu0", "DMA controller")]


@pytest.mark.parametrize("ask, target", ASKED, ids=[f"{ask} on {name}" for ask, name in ASKED])
@pytest.mark.parametrize("askers, count", OPEN, ids=OPEN_IDS)
def test_proxy_questions_left_open_keep_nobody_waiting(start_board, ask, target, askers, count):
    questions_left_open(start_board, ask, target, askers, count)
