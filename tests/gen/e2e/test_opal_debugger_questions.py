"""Questions the program asks a debugger, tried with real sockets as hostile
debuggers would: debuggers that leave the program's questions open (the
description a proxy registration asks for, the chunks of a pulled image,
the source, streams and stream calls a proxy event source passes on, the
source of an event buffer's stream, the pings back of a recursive ping) and
ask again as soon as one is answered keep neither a new debugger nor
simulated time waiting, on instance 0, cpu0 and the DMA controller (those
through event sources in test_opal_proxy_questions.py); and a
call that two proxy functions pass between them is answered with an error."""

import threading
import time

import pytest

from board_program import BOARD, CPU0, start_board  # noqa: F401 - start_board is a fixture
from progress import wait_within
from zrkopal import OpalError, Request, decode, encode
from zrkopal.errors import code_name
from zrkopal.messages import ErrorResponse, Notification, Response

DMAC = f"component.{BOARD}.zrk_tqb2.tqb2_uvo_dmac"
TARGETS = {"instance 0": 0, "cpu0": CPU0, "DMA controller": DMAC}


class Asker:
    """A debugger that keeps `count` questions of the program open: it asks
    the target for something that makes the program ask the debugger back,
    never answers that question, and asks again as soon as one of its
    requests is answered (the program's answer time ends each)."""

    ASKS = {
        # The target asks the debugger to describe the function.
        "registration": lambda asker, n: ("instance_registerProxyFunction",
                                          {"name": f"e2e_open{n}", "targetInstId": asker.own}),
        # The target asks the debugger for the image's first chunk.
        "pull": lambda asker, n: ("image_loadDataPull", {"tag": n, "rawAddr": 0x20000000, "rawSpaceId": 0}),
        # The target asks the debugger about the source of an event buffer's stream.
        "buffer stream": lambda asker, n: ("eventBuffer_create", {
            "bufferSize": 4096, "eventStreamInfos": [{"sInstId": asker.own, "evSrcName": "e2e_source"}]}),
        # The target pings the debugger back.
        "ping back": lambda asker, n: ("instance_ping2", {"payload": n, "recursive": 1}),
        # The target asks the debugger about the source it would stand for.
        "proxy source": lambda asker, n: ("event_registerProxyEventSource",
                                          {"name": f"e2e_open{n}", "targetInstId": asker.own}),
        # The target asks the debugger to create the stream of its proxy source.
        "proxy stream": lambda asker, n: ("eventStream_create", {"evSrcId": asker.source, "ecInstId": asker.own}),
        # The target passes a call on the proxy source's stream to the debugger.
        "proxy call": lambda asker, n: ("eventStream_getCounter", {"esId": asker.stream}),
    }

    def __init__(self, board, target, count, name, ask="registration"):
        self.client = board.client(name)
        self.target, self.ask = self.client.resolve(target), self.ASKS[ask]
        self.own = self.client.inst_id
        if ask in ("proxy stream", "proxy call"):
            self.source, self.stream = proxied_stream(self.client, self.target)
        self.sequence, self.questions, self.answers = 0, 0, []
        for _ in range(count):
            self._ask()
        self._done = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _ask(self):
        self.sequence += 1
        method, params = self.ask(self, self.sequence)
        self.client.connection.send(encode(Request(self.client.inst_id << 32 | self.sequence, self.target,
                                                   method, params)))

    def _run(self):
        while not self._done.is_set():
            words = self.client.connection.receive(0.1)
            if words is None:
                continue
            message = decode(words)
            if isinstance(message, (Response, ErrorResponse)):
                self.answers.append(code_name(message.code) if isinstance(message, ErrorResponse) else "E_ok")
                self._ask()
            else:
                self.questions += 1

    def close(self):
        self._done.set()
        self._thread.join()
        self.client.close()


def proxied_stream(client, target):
    """A proxy event source of target that the debugger implements, and a
    stream of it, each answered while it is made: the source's evSrcId and
    the stream's esId."""
    client.serve("event_getEventSource",
                 lambda client, params, message: {"name": params["name"], "fields": [], "evSrcId": 3})
    client.serve("eventStream_create", lambda client, params, message: params.get("minEsId", 0))
    name = f"e2e_proxied{client.inst_id}"
    client.call(target, "event_registerProxyEventSource", {"name": name, "targetInstId": client.inst_id})
    source = client.call(target, "event_getEventSource", {"name": name})["evSrcId"]
    return source, client.call(target, "eventStream_create", {"evSrcId": source, "ecInstId": client.inst_id})


def assert_simulated_time_moves(observer, within=20):
    """Instance 1's ticks grow within so many seconds of the program's time."""
    first = observer.call(1, "simulationTime_get", timeout=within)["ticks"]
    wait_within(lambda: observer.call(1, "simulationTime_get", timeout=within)["ticks"] > first, observer.clock,
                "simulated time stood", within=within)


def assert_others_served(board, target, observer):
    """New debuggers register and are answered by the target at once, and
    simulated time goes on."""
    target_id = observer.resolve(target)
    for n in range(3):
        started = observer.clock()
        newcomer = board.client(f"e2e.newcomer{n}")
        assert newcomer.call(target_id, "instance_ping", {"payload": n}) == n
        took = observer.clock() - started
        # Far below the answer time (5 s of the wall), which a loaded machine can make read shorter.
        assert took < 2.5, f"newcomer {n} served after {took:.1f} s of the program's time"
        board.clients.remove(newcomer)
        newcomer.close()
    assert_simulated_time_moves(observer)


def running_board(start_board):
    board = start_board()
    observer = board.client("e2e.observer")
    board.run(observer)
    return board, observer


def questions_left_open(start_board, ask, target, askers, count):
    """So many askers keep so many of the asked questions open each, while
    others are served."""
    target = TARGETS[target]
    board, observer = running_board(start_board)
    blockers = [Asker(board, target, count, f"e2e.asker{n}", ask) for n in range(askers)]
    wait_within(lambda: sum(blocker.questions for blocker in blockers) >= askers * count, observer.clock,
                "the program did not ask all it was made to")
    assert_others_served(board, target, observer)
    for blocker in blockers:
        board.clients.remove(blocker.client)
        blocker.close()


# Of every target; test_opal_proxy_questions.py asks cpu0 and the DMA
# controller through event sources (instance 0 offers no proxy event
# sources: its events are served apart). Each case starts a board of its own.
ASKED = [(ask, name) for ask in ("registration", "ping back") for name in TARGETS]
OPEN = [(1, 40), (32, 1)]
OPEN_IDS = ["one keeps 40 open", "32 keep one open"]


@pytest.mark.parametrize("ask, target", ASKED, ids=[f"{ask} on {name}" for ask, name in ASKED])
@pytest.mark.parametrize("askers, count", OPEN, ids=OPEN_IDS)
def test_questions_left_open_keep_nobody_waiting(start_board, ask, target, askers, count):
    questions_left_open(start_board, ask, target, askers, count)


def test_pulls_left_open_keep_nobody_waiting(start_board):
    board, observer = running_board(start_board)
    blocker = Asker(board, CPU0, 40, "e2e.puller", ask="pull")
    wait_within(lambda: blocker.questions >= 40, observer.clock, "cpu0 did not ask for every chunk")
    assert_others_served(board, CPU0, observer)
    board.clients.remove(blocker.client)
    blocker.close()


@pytest.mark.parametrize("target", [CPU0, DMAC], ids=["cpu0", "DMA controller"])
def test_a_debugger_that_lets_a_waited_callback_pass_the_answer_time_is_waited_for_no_more(start_board, target):
    board = start_board(env={"GLW_RVX_OPAL_ANSWER_MS": "3000"})
    late = board.client("e2e.late")
    target = late.resolve(target)
    buffer = late.call(target, "eventBuffer_create", {"eventStreamInfos": [], "syncEbc": True})["evBufId"]

    def flush(n):
        """The flush's callback and how long its answer took: on the wall
        clock, which the program's answer time is read on, and on the
        program's, which a loaded machine slows as it slows the program."""
        started, program_started = time.monotonic(), late.clock()
        late.connection.send(encode(Request(late.inst_id << 32 | n, target, "eventBuffer_flush",
                                            {"evBufId": buffer})))
        callback = None
        while True:
            words = late.connection.receive(0.25)
            assert words is not None or late.clock() - program_started < 30, f"flush {n} was not answered"
            message = None if words is None else decode(words)
            if isinstance(message, (Request, Notification)):
                callback = message
            elif message is not None and message.id == late.inst_id << 32 | n:
                assert isinstance(message, Response), message
                return callback, time.monotonic() - started, late.clock() - program_started

    # The first callback is waited for until its answer time has passed...
    callback, took, _ = flush(1)
    assert isinstance(callback, Request), callback
    assert took >= 2.9, f"answered after {took:.1f} s"
    # ...the later ones are sent without waiting, and their flushes answered at once.
    for n in (2, 3):
        callback, _, took = flush(n)
        assert isinstance(callback, Notification), callback
        assert took < 1.5, f"answered after {took:.1f} s of the program's time"


LOOP = "e2e_loop"
LOOP_DESCRIPTION = {LOOP: {"description": "Goes round.", "args": {}, "retval": {"type": "Null"}}}


@pytest.mark.parametrize("first, second", [(0, CPU0), (CPU0, DMAC), (DMAC, 0)],
                         ids=["instance 0 and cpu0", "cpu0 and the DMA controller", "the DMA controller and 0"])
def test_a_call_two_proxy_functions_pass_between_them_is_refused(start_board, first, second):
    board, observer = running_board(start_board)
    debugger = board.client("e2e.looper")
    debugger.serve("instance_getFunctionInfo", lambda client, params, message: LOOP_DESCRIPTION)
    first, second = debugger.resolve(first), debugger.resolve(second)
    # The first offers the debugger's function, the second the first's; then
    # the first offers the second's instead: each passes the call on to the
    # other.
    debugger.call(first, "instance_registerProxyFunction", {"name": LOOP, "targetInstId": debugger.inst_id})
    debugger.call(second, "instance_registerProxyFunction", {"name": LOOP, "targetInstId": first})
    debugger.call(first, "instance_unregisterProxyFunction", {"name": LOOP})
    debugger.call(first, "instance_registerProxyFunction", {"name": LOOP, "targetInstId": second})
    with pytest.raises(OpalError) as refused:
        debugger.call(first, LOOP, timeout=20)
    assert code_name(refused.value.code) == "E_function_not_supported_by_instance", refused.value
    assert "between proxy functions" in refused.value.message
    assert debugger.call(second, "instance_ping", {"payload": 5}) == 5
    assert_simulated_time_moves(observer)
