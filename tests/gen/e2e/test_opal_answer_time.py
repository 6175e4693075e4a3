"""The time a debugger has to answer the program's requests, as
GLW_RVX_OPAL_ANSWER_MS sets it: a value that is no whole number of
milliseconds ends the program with one line and status 1, a value too large
for the clocks waits as long as the debugger takes, and the debugger that
asked for the request that was not answered in time is told who did not
answer and within what time, on the DMA controller (a proxy function's
question) and on cpu0 (an image pulled from the caller)."""

import os
import time

import pytest

from board_program import BOARD, CPU0, start_board  # noqa: F401 - start_board is a fixture
from zrkopal import OpalError
from zrkopal.errors import code_name

VARIABLE = "GLW_RVX_OPAL_ANSWER_MS"
DMAC = f"component.{BOARD}.zrk_tqb2.tqb2_uvo_dmac"
E_UNKNOWN_FUNCTION_NAME = 0xE127


@pytest.mark.parametrize("value", ["5s", "", "0", "000", "-5", "+5", " 5", "5 ", "1.5", "0x10", "1e3"])
def test_a_value_that_is_no_whole_number_of_milliseconds_ends_the_program(run, value):
    done = run("--debug-server=0", "--run-time", "0", env={**os.environ, VARIABLE: value})
    assert done.returncode == 1, done
    assert done.stderr.splitlines() == [
        f"error: {VARIABLE} must be a whole number of milliseconds from 1, not '{value}'"], done.stderr


def waits_then(seconds, answer):
    """A function a debugger serves: it answers only after seconds."""
    def serve(client, params, message):
        time.sleep(seconds)
        return answer()
    return serve


def no_such_function():
    raise OpalError(E_UNKNOWN_FUNCTION_NAME, "e2e: no such function")


# What the program asks the debugger, and the call that makes it ask.
QUESTIONS = {
    "proxy function": ("instance_getFunctionInfo", DMAC, "instance_registerProxyFunction", {"name": "e2e_proxy"}),
    "image pull": ("image_loadDataRead", CPU0, "image_loadDataPull", {"tag": 7}),
}


def ask(board, question, seconds, answer=no_such_function):
    """The error of the call whose question the debugger answers after seconds."""
    asked, target, method, params = QUESTIONS[question]
    client = board.client("e2e.slow")
    client.serve(asked, waits_then(seconds, answer))
    with pytest.raises(OpalError) as raised:
        client.call(target, method, params)
    return client, raised.value


@pytest.mark.parametrize("value", ["10000000000000", "99999999999999999999999999"])
def test_a_time_too_large_for_the_clocks_waits_for_the_answer(start_board, value):
    board = start_board(env={VARIABLE: value})
    # Each question is answered late, and that answer is what the caller gets.
    for question in QUESTIONS:
        _, error = ask(board, question, 1.5)
        assert code_name(error.code) == "E_unknown_function_name", (question, error)


@pytest.mark.parametrize("value, within", [("1000", "1 s"), ("1500", "1.5 s")])
def test_the_caller_is_told_who_did_not_answer_and_within_what_time(start_board, value, within):
    board = start_board(env={VARIABLE: value})
    for question in QUESTIONS:
        client, error = ask(board, question, 3)
        assert (code_name(error.code), error.message) == \
            ("E_timeout", f"no answer from {client.inst_name} within {within}"), question
