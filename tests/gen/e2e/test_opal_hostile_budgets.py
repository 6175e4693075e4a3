"""What hostile debuggers found the program keeps past its bounds, each
kept as the case that showed it (the referee, opal_referee.py, draws the
class): copies of payloads counted nowhere; one connection's allowance
spent by another through the program; a name a failed registration keeps
for ever; a plain ping held against the budget. The faults take hundreds of
MiB."""

import time

import pytest

from board_program import CPU0, start_board  # noqa: F401 - start_board is a fixture
from hostile_cases import DMAC, MiB, answered, debugger, resolve, succeeded
from hostile_debugger import request_template
from opal_program import resident_bytes
from progress import clock_of, wait_on_progress
from referee_checks import BUFFER_REFUSAL
from zrkopal import ErrorResponse
from zrkopal.error_codes import CODES


# ---------------------------------------------------------------- payloads


def resident_low(pid, seconds=1.0):
    """The least resident size over so many seconds of the program's time:
    what is held, without the copies of a message in flight."""
    clock = clock_of(pid)
    low, deadline = resident_bytes(pid), clock() + seconds
    while clock() < deadline:
        time.sleep(0.05)
        low = min(low, resident_bytes(pid))
    return low


def test_payload_copies_count_in_the_bound(start_board):
    """Four debuggers, each with a 56 MiB ping whose ping back waits for its
    answer (the answer time, a wall-clock limit, made longer than the test
    may take on a loaded machine, so that the rounds stay): 224
    MiB charged, each ping back to its asker, which has at most 8 MiB of its
    64 left meanwhile. Once the pings back have come, the program holds no
    more than that, the freed blocks it keeps and some slack; on the way, no
    more than the README's bounds: what the connections keep, their input
    and output over all of them and the kept blocks."""
    board = start_board(env={"GLW_RVX_OPAL_ANSWER_MS": "3600000"})
    pid = board.process.pid
    base = resident_bytes(pid)
    template = request_template(0, "instance_ping2", {"payload": b"\xa5" * (56 * MiB), "recursive": 1, "nCalls": 1})
    askers = [debugger(board, f"e2e.asker{n}", policy=lambda question: "never") for n in range(4)]
    peak = 0
    for asker in askers:
        asker.send_template(template, 0, "instance_ping2")

    def sample():
        nonlocal peak
        peak = max(peak, resident_bytes(pid))
    wait_on_progress(lambda: sum(asker.questions for asker in askers) == len(askers), pid,
                     "not every ping back came", step=sample,
                     progress=lambda: sum(asker.questions for asker in askers))
    held = resident_low(pid) - base
    dmac = resolve(board, DMAC)
    for asker in askers:
        refusal = answered(asker, asker.send(dmac, "eventBuffer_create",
                                             {"eventStreamInfos": [], "bufferSize": 16 * MiB}))
        left = BUFFER_REFUSAL.match(getattr(refusal, "message", ""))
        assert left and int(left.group(1)) <= 8 * MiB, \
            f"an asker whose 56 MiB ping back waits asked for a 16 MiB event buffer and got {refusal}"
    for asker in askers:
        asker.close()
    charged = 4 * 56 * MiB
    kept_blocks = 64 * MiB  # freed large blocks kept for the next message of their size
    assert held <= charged + kept_blocks + 32 * MiB, \
        f"with {charged // MiB} MiB charged the program holds {held // MiB} MiB more"
    assert peak - base <= charged + 256 * MiB + kept_blocks + 32 * MiB, \
        f"resident memory grew by {(peak - base) // MiB} MiB"


# ---------------------------------------------------------------- one connection's allowance


def silent_except(methods):
    """A policy that answers only the questions named, and leaves the rest."""
    return lambda question: "right" if question.method in methods else "never"


# What the victim answers: its own pull, and the making of the proxy source and stream.
SETUP = ("event_getEventSource", "eventStream_create", "image_loadDataRead")
FLOOD = 16384 + 64


def flood_through(board, victim, target, kind):
    """Another debugger makes the program ask the victim FLOOD questions:
    through the registrations of its proxy functions naming the victim (each
    asks the victim about the function), calls on its proxy event source
    naming the victim, or calls on the victim's forwarded stream."""
    flooder = debugger(board, "e2e.flooder")
    asked_before = victim.questions
    if kind == "proxy function":
        for n in range(FLOOD):
            flooder.send(target, "instance_registerProxyFunction", {"name": f"e2e_spent{n}",
                                                                     "targetInstId": victim.caller()})
    else:
        owner = flooder if kind == "proxy event source" else victim
        succeeded(owner, owner.send(target, "event_registerProxyEventSource",
                                    {"name": "e2e_spent", "targetInstId": victim.caller()}))
        source = succeeded(owner, owner.send(target, "event_getEventSource", {"name": "e2e_spent"}))["evSrcId"]
        stream = succeeded(owner, owner.send(target, "eventStream_create",
                                             {"evSrcId": source, "ecInstId": owner.caller()}))
        template = request_template(target, "eventStream_getCounter", {"esId": stream})
        asked_before = victim.questions
        for _ in range(FLOOD):
            flooder.send_template(template, target, "eventStream_getCounter")
        if kind == "its forwarded stream":
            # Another's stream is as unknown to the flooder as none: the
            # victim is asked nothing (answers come in order).
            last = answered(flooder, flooder.send(target, "eventStream_getCounter", {"esId": stream}))
            assert (isinstance(last, ErrorResponse), last.code, victim.questions - asked_before) == \
                (True, CODES["E_unknown_event_stream_id"], 0), last
            return flooder
    wait_on_progress(lambda: victim.questions - asked_before >= 16384, board.process.pid,
                     f"{victim.questions - asked_before} of the 16384 questions came",
                     progress=lambda: victim.questions)
    return flooder


@pytest.mark.parametrize("kind", ["proxy function", "proxy event source", "its forwarded stream"])
def test_what_the_program_asks_for_one_debugger_is_not_charged_to_another(start_board, kind):
    board = start_board()
    cpu0 = resolve(board, CPU0)
    victim = debugger(board, "e2e.victim", policy=silent_except(SETUP))
    flood_through(board, victim, cpu0, kind)
    # The victim's own pull still has its allowance.
    succeeded(victim, victim.send(cpu0, "image_loadDataPull", {"tag": 1, "rawAddr": 0x20000000, "rawSpaceId": 0}),
              stalled=20)


# ---------------------------------------------------------------- a name kept


def fill_budget(connection, host, size):
    """Event buffers of size bytes together (each at most 16 MiB)."""
    while size:
        part = min(size, 16 * MiB)
        succeeded(connection, connection.send(host, "eventBuffer_create",
                                              {"eventStreamInfos": [], "bufferSize": part}))
        size -= part


def test_a_refused_proxy_event_source_leaves_its_name_free(start_board):
    board = start_board()
    dmac = resolve(board, DMAC)
    first = debugger(board, "e2e.first")
    fill_budget(first, dmac, 56 * MiB)
    # The request, kept until its target answers, is past what is left.
    refused = answered(first, first.send(dmac, "event_registerProxyEventSource", {
        "name": "e2e_kept", "targetInstId": first.caller(), "padding": b"\x00" * (12 * MiB)}))
    assert isinstance(refused, ErrorResponse), refused
    second = debugger(board, "e2e.second")
    succeeded(second, second.send(dmac, "event_registerProxyEventSource",
                                  {"name": "e2e_kept", "targetInstId": second.caller()}))


# ---------------------------------------------------------------- a budget nearly spent


@pytest.mark.parametrize("target", [0, CPU0, DMAC], ids=["instance 0", "cpu0", "DMA controller"])
def test_a_plain_ping_is_answered_beside_buffers_that_hold_most_of_the_budget(start_board, target):
    board = start_board()
    pinger = debugger(board, "e2e.pinger")
    fill_budget(pinger, resolve(board, DMAC), 63 * MiB + 512 * 1024)
    payload = b"\x33" * MiB
    result = succeeded(pinger, pinger.send(resolve(board, target), "instance_ping2", {"payload": payload}))
    assert result["payload"] == payload
