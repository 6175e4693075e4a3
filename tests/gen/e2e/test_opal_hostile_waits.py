"""Ways hostile debuggers found to break the debug server's threat model
through what the program waits for, each kept as the case that showed it
(the referee, opal_referee.py, draws the class): waited callbacks that take
the depth every connection shares; a ping back answered wrongly; an answer
whose caller was unregistered meanwhile; a registration refused under its
own nested waits. The faults hold a debugger out for tens of seconds or
leave a request unanswered for ever."""

import threading
import time

import pytest

from board_program import CPU0, start_board  # noqa: F401 - start_board is a fixture
from hostile_cases import (BLOCKED, DEVICE, DMAC, answered, assert_newcomers_served, debugger, registered, resolve,
                           succeeded)
from progress import wait_on_progress
from zrkopal import ErrorResponse, OpalClient, Request, Response, decode, encode


# ---------------------------------------------------------------- waited callbacks


class FlushHog:
    """Keeps `outstanding` flushes of a syncEbc buffer out, and answers each
    callback after `answer_after` seconds, or never: then with a fresh
    receiving instance and buffer every 5 s, which the program waits for
    anew."""

    def __init__(self, board, target, outstanding, answer_after):
        self.client = OpalClient(board.host, board.port, timeout=30)
        self.client.register("e2e.hog")
        self.target, self.outstanding, self.answer_after = self.client.resolve(target), outstanding, answer_after
        self.sequence, self.flushes, self.buffer, self.asked, self.callbacks = 0, 0, None, {}, 0
        self.lock, self.done = threading.Lock(), threading.Event()
        self._ask_receiver()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _send(self, message):
        with self.lock:
            if not self.done.is_set():
                self.client.connection.send(encode(message))

    def _ask(self, target, method, params, purpose):
        self.sequence += 1
        request_id = self.client.inst_id << 32 | self.sequence
        self.asked[request_id] = purpose
        self._send(Request(request_id, target, method, params))

    def _ask_receiver(self):
        self.refreshed = time.monotonic()
        self._ask(0, "instanceRegistry_registerInstance",
                  {"instName": "e2e.hog.receiver", "channelId": 0, "uniquify": True}, "receiver")

    def _top_up(self):
        while self.buffer is not None and self.flushes < self.outstanding:
            self.flushes += 1
            self._ask(self.target, "eventBuffer_flush", {"evBufId": self.buffer}, "flush")

    def _run(self):
        while not self.done.is_set():
            if self.answer_after is None and time.monotonic() - self.refreshed > 5:
                self._ask_receiver()
            try:
                words = self.client.connection.receive(0.1)
            except (ConnectionError, OSError):
                return
            message = None if words is None else decode(words)
            if isinstance(message, Request):
                self.callbacks += 1
            if isinstance(message, Request) and self.answer_after is not None:
                timer = threading.Timer(self.answer_after, self._send, args=(Response(message.id, None),))
                timer.daemon = True
                timer.start()
            elif isinstance(message, (Response, ErrorResponse)):
                self._answered(self.asked.pop(message.id, None), message)

    def _answered(self, purpose, message):
        result = message.result if isinstance(message, Response) else None
        if purpose == "receiver" and isinstance(result, dict):
            self._ask(self.target, "eventBuffer_create",
                      {"eventStreamInfos": [], "syncEbc": True, "ebcInstId": result["instId"]}, "buffer")
        elif purpose == "buffer" and isinstance(result, dict):
            self.buffer = result["evBufId"]
        elif purpose == "flush":
            self.flushes -= 1
        self._top_up()

    def close(self):
        with self.lock:
            self.done.set()
        self.thread.join()
        self.client.close()


WAITED = [(DMAC, 34, 1.0), (DMAC, 34, None), (CPU0, 34, None)]


@pytest.mark.parametrize("target, outstanding, answer_after", WAITED,
                         ids=["DMA controller, answered in time", "DMA controller, unanswered",
                              "cpu0, unanswered"])
def test_waited_callbacks_of_one_debugger_leave_the_others_served(start_board, target, outstanding, answer_after):
    board = start_board()
    observer = debugger(board, "e2e.observer")
    target_id = resolve(board, target)
    observer.call(1, "simulationTime_run", {})
    hog = FlushHog(board, target, outstanding, answer_after)
    try:
        wait_on_progress(lambda: hog.callbacks, board.process.pid, "no flush of the hog's called it back",
                         progress=lambda: hog.callbacks)
        assert_newcomers_served(board, target_id, 6, misses=2)
        # A debugger registered before is not refused either.
        for _ in range(3):
            assert isinstance(answered(observer, observer.send(target_id, "instance_ping", {"payload": 2})),
                              Response)
    finally:
        hog.close()


# ---------------------------------------------------------------- answers


@pytest.mark.parametrize("answer", [None, 7], ids=["null", "a number"])
@pytest.mark.parametrize("target", [0, CPU0], ids=["instance 0", "cpu0"])
def test_a_ping_whose_ping_back_is_answered_wrongly_is_answered(start_board, answer, target):
    board = start_board()
    asker = debugger(board, "e2e.asker", policy=lambda question: "never")
    target = resolve(board, target)
    request_id = asker.send(target, "instance_ping2", {"payload": 3, "recursive": 1, "nCalls": 1})
    # Held, not only counted: the count goes up before the question is kept.
    wait_on_progress(lambda: asker.held(), board.process.pid, "no ping back came",
                     progress=lambda: asker.questions)
    asker.connection.send(encode(Response(asker.held()[-1].id, answer)))
    answered(asker, request_id, stalled=10)


def waits_for_question(board, connection, count):
    wait_on_progress(lambda: connection.questions >= count, board.process.pid,
                     f"{connection.questions} of {count} questions came", progress=lambda: connection.questions)


@pytest.mark.parametrize("answerer", ["the program", "another debugger"])
def test_an_answer_reaches_its_connection_once_its_caller_is_unregistered(start_board, answerer):
    """A request whose answer waits for a debugger (the asker's own ping back
    of a recursive ping, or another debugger's proxy function), and its
    calling instance unregistered by its connection meanwhile: the answer
    still comes to that connection."""
    board = start_board()
    asker = debugger(board, "e2e.asker", policy=lambda question: "never")
    caller, keeper = asker.caller(), registered(asker, "e2e.keeper")
    if answerer == "the program":
        request_id = asker.send(0, "instance_ping2", {"payload": 3, "recursive": 1, "nCalls": 1})
        waits_for_question(board, asker, 1)
    else:
        device = resolve(board, DEVICE)
        callee = debugger(board, "e2e.callee",
                          policy=lambda question: "never" if question.method == "e2e_late" else "right")
        succeeded(callee, callee.send(device, "instance_registerProxyFunction",
                                      {"name": "e2e_late", "targetInstId": callee.caller()}))
        request_id = asker.send(device, "e2e_late", {})
        waits_for_question(board, callee, 2)
    succeeded(asker, asker.send(0, "instanceRegistry_unregisterInstance", {"aInstId": caller},
                                request_id=keeper << 32 | 1))
    if answerer == "another debugger":
        callee.answer_rightly()
    answered(asker, request_id)


def test_a_registration_refused_under_its_own_nested_waits_leaves_its_callers_answers_their_taker(start_board):
    """The unanswered callbacks of a syncEbc buffer nest its connection's
    flushes on the thread that serves instance 0 up to its share (16 alone),
    past which its requests are refused, a registration asked under its
    calling instance too. That instance unregistered (by a notification,
    delivered once the newest callback is answered): every flush is still
    answered to the connection, the oldest last."""
    # No callback passes the answer time however long a loaded machine takes.
    board = start_board(env={"GLW_RVX_OPAL_ANSWER_MS": "600000"})
    asker = debugger(board, "e2e.asker", policy=lambda question: "never")
    caller, dmac = asker.caller(), resolve(board, DMAC)
    buffer = succeeded(asker, asker.send(dmac, "eventBuffer_create",
                                         {"eventStreamInfos": [], "syncEbc": True, "ebcInstId": caller}))
    flushes = [asker.send(dmac, "eventBuffer_flush", {"evBufId": buffer["evBufId"]}) for _ in range(20)]
    waits_for_question(board, asker, 16)
    wait_on_progress(lambda: all(flush in asker.results for flush in flushes[16:]), board.process.pid,
                     "the flushes past the share were not refused", progress=lambda: len(asker.results))
    registration = asker.send(0, "instanceRegistry_registerInstance",
                              {"instName": "e2e.asker.more", "channelId": 0, "uniquify": True})
    wait_on_progress(lambda: registration in asker.results, board.process.pid, "the registration answered",
                     progress=lambda: len(asker.results))
    refusal = asker.results[registration]
    assert isinstance(refusal, ErrorResponse) and refusal.code == BLOCKED, refusal
    asker.notify(0, "instanceRegistry_unregisterInstance", {"aInstId": caller})
    asker.answer(asker.held()[-1])
    try:
        wait_on_progress(lambda: not asker.unanswered(), board.process.pid, "its requests answered",
                         progress=lambda: len(asker.results))
    except AssertionError as stalled:
        raise AssertionError(f"never answered: {sorted(map(hex, asker.unanswered()))}") from stalled
