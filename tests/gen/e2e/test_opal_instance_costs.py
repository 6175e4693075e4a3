"""What a registering connection's close costs the program beside what other
debuggers registered on cpu0 (test_opal_close_costs.py: beside what they
are owed): the simulation thread's CPU time for it, which a loaded machine
does not stretch, stays within a few times its calm cost."""

import random

import pytest

from board_program import CPU0, start_board  # noqa: F401 - start_board is a fixture
from hostile_cases import registered
from hostile_debugger import HostileDebugger
from opal_program import crowded_against_calm
from test_opal_close_costs import CLOSES, connect_and_close
from zrkopal import OpalClient, Response


# ---------------------------------------------------------------- an instance's removal

HOLDERS = 2
HELD_EACH = 60000  # about 36 MiB of a holder's 64 MiB
BATCH = 8000  # the program's questions, each answered, stay within the 16384 a connection may owe
REGISTRATIONS = {
    "proxy functions": lambda holder, n: ("instance_registerProxyFunction",
                                          {"name": f"e2e_f{holder.caller()}_{n}", "targetInstId": holder.caller()}),
    "proxy event sources": lambda holder, n: ("event_registerProxyEventSource",
                                              {"name": f"e2e_s{holder.caller()}_{n}", "targetInstId": holder.caller()}),
}


def hold(holder, target, registration, count):
    """count registrations of the holder on the target, each described by
    the holder when the program asks; every one registered."""
    for first in range(0, count, BATCH):
        for n in range(first, min(first + BATCH, count)):
            last = holder.send(target, *registration(holder, n))
        assert holder.wait(last, timeout=300) is not None, "a registration was never answered"
    registered = sum(isinstance(answer, Response) for answer in holder.results.values()) - 1
    assert registered == count, f"{count - registered} registrations refused"


@pytest.mark.parametrize("kind", REGISTRATIONS)
def test_a_close_costs_what_the_closing_instance_holds_whatever_others_registered(start_board, kind):
    """A registering connect-and-close, calm and beside what other debuggers
    registered on cpu0: two of them with 60,000 proxy functions, or proxy
    event sources, each. The instance that goes takes along only what it
    registered: the simulation thread's time for the close stays within a
    few times its calm cost."""
    # The holders answer every question, each within the answer time however
    # long a loaded machine keeps their reader waiting.
    def gather(board):
        with OpalClient(board.host, board.port, timeout=30) as client:
            client.register("e2e.resolver")
            cpu0 = client.resolve(CPU0)
        for n in range(HOLDERS):
            holder = HostileDebugger(board.host, board.port, random.Random(n), lambda question: "right")
            registered(holder, f"e2e.holder{n}")
            hold(holder, cpu0, REGISTRATIONS[kind], HELD_EACH)

    costs = crowded_against_calm(start_board, lambda board: connect_and_close(board, CLOSES), gather,
                                 env={"GLW_RVX_OPAL_ANSWER_MS": "120000"})
    assert costs.ratio <= 3, \
        f"a connect-and-close costs the simulation thread {costs.crowded * 1e6:.0f} us beside " \
        f"{HOLDERS * HELD_EACH} {kind} of others on cpu0, {costs.calm * 1e6:.0f} us calm: {costs}"
