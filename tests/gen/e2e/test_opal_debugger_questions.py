"""Questions the program asks a debugger, tried with real sockets as hostile
debuggers would: debuggers that leave the program's questions open (the
description a proxy registration asks for, the chunks of a pulled image)
and ask again as soon as one is answered keep neither a new debugger nor
simulated time waiting, on instance 0, cpu0 and the DMA controller; and a
call that two proxy functions pass between them is answered with an error."""

import threading
import time

import pytest

from board_program import BOARD, CPU0, start_board  # noqa: F401 - start_board is a fixture
from zrkopal import OpalError, Request, decode, encode
from zrkopal.errors import code_name
from zrkopal.messages import ErrorResponse, Response

DMAC = f"component.{BOARD}.zrk_tqb2.tqb2_uvo_dmac"
TARGETS = {"instance 0": 0, "cpu0": CPU0, "DMA controller": DMAC}


class Asker:
    """A debugger that keeps `count` questions of the program open: it asks
    the target for something that makes the program ask the debugger back,
    never answers that question, and asks again as soon as one of its
    requests is answered (the program's answer time ends each)."""

    ASKS = {
        # The target asks the debugger to describe the function.
        "registration": lambda own, n: ("instance_registerProxyFunction",
                                        {"name": f"e2e_open{n}", "targetInstId": own}),
        # The target asks the debugger for the image's first chunk.
        "pull": lambda own, n: ("image_loadDataPull", {"tag": n, "rawAddr": 0x20000000, "rawSpaceId": 0}),
    }

    def __init__(self, board, target, count, name, ask="registration"):
        self.client = board.client(name)
        self.target, self.ask = self.client.resolve(target), self.ASKS[ask]
        self.sequence, self.questions, self.answers = 0, 0, []
        for _ in range(count):
            self._ask()
        self._done = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _ask(self):
        self.sequence += 1
        method, params = self.ask(self.client.inst_id, self.sequence)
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


def simulated_time_moves(observer, within=20):
    """Whether instance 1's ticks grow within so many seconds."""
    first = observer.call(1, "simulationTime_get", timeout=within)["ticks"]
    deadline = time.monotonic() + within
    while time.monotonic() < deadline:
        time.sleep(0.5)
        if observer.call(1, "simulationTime_get", timeout=within)["ticks"] > first:
            return True
    return False


def assert_others_served(board, target, observer):
    """New debuggers register and are answered by the target at once, and
    simulated time goes on."""
    target_id = observer.resolve(target)
    for n in range(3):
        started = time.monotonic()
        newcomer = board.client(f"e2e.newcomer{n}")
        assert newcomer.call(target_id, "instance_ping", {"payload": n}) == n
        took = time.monotonic() - started
        assert took < 5, f"newcomer {n} served after {took:.1f} s"
        board.clients.remove(newcomer)
        newcomer.close()
    assert simulated_time_moves(observer), "simulated time stood"


def running_board(start_board):
    board = start_board()
    observer = board.client("e2e.observer")
    board.run(observer)
    return board, observer


@pytest.mark.parametrize("target", TARGETS.values(), ids=TARGETS.keys())
@pytest.mark.parametrize("askers, count", [(1, 40), (32, 1)], ids=["one keeps 40 open", "32 keep one open"])
def test_questions_left_open_keep_nobody_waiting(start_board, target, askers, count):
    board, observer = running_board(start_board)
    blockers = [Asker(board, target, count, f"e2e.asker{n}") for n in range(askers)]
    time.sleep(1)
    assert_others_served(board, target, observer)
    assert sum(blocker.questions for blocker in blockers) >= askers * count, "the program asked nothing"
    for blocker in blockers:
        board.clients.remove(blocker.client)
        blocker.close()


def test_pulls_left_open_keep_nobody_waiting(start_board):
    board, observer = running_board(start_board)
    blocker = Asker(board, CPU0, 40, "e2e.puller", ask="pull")
    time.sleep(1)
    assert_others_served(board, CPU0, observer)
    assert blocker.questions >= 40, "cpu0 asked for no chunk"
    board.clients.remove(blocker.client)
    blocker.close()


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
    assert simulated_time_moves(observer), "simulated time stood"
