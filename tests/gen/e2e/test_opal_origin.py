"""Authority travels with the message: what a debugger's call makes the
program do for it, through a proxy function on an instance that lacks the
function, is done with that debugger's authority, counted against its
allowance and nested within its share; and what a connection makes by
notification cannot outlive it. Tried over real sockets against the whole
board; each case measures what it guards (whose instances and buffers stay,
what a debugger holds, newcomers served, the memory kept after a close).
Expected figures are the README's: 64 MiB kept per connection and 256 MiB
over all, an event buffer of at most 16 MiB, 32 nested deliveries on a
thread and a debugger's share half of what the others leave (16 alone), and
a newcomer served whatever up to 63 other local peers do."""

import time

import pytest

from board_program import BOARD, CPU0, start_board  # noqa: F401 - start_board is a fixture
from opal_program import resident_bytes
from progress import let_pass, wait_within
from zrkopal import ErrorResponse, ImagePullServer, OpalError, Request, decode, encode, load_image_pull
from zrkopal.errors import code_name

MiB = 1 << 20
TIMER0 = f"component.{BOARD}.zrk_tqb2.tqb2_timer0"
DMAC = f"component.{BOARD}.zrk_tqb2.tqb2_uvo_dmac"
BUFFER_BYTES = 16 * MiB
BUFFERS_IN_ALLOWANCE = 4  # of 16 MiB in a connection's 64 MiB
SHARE_ALONE = 16  # half of the 32 nested deliveries
SERVED_WITHIN = 10  # s, on a loaded machine; a debugger kept out waits for ever


def proxy_on_timer0(client, name, target):
    """Timer 0 lacks the function: the client makes it a proxy of target's."""
    timer0 = client.resolve(TIMER0)
    client.call(timer0, "instance_registerProxyFunction", {"name": name, "targetInstId": target})
    return timer0


def refusal(call):
    """The error code name of a call that must be refused, or what it answered."""
    try:
        call()
        return "answered"
    except OpalError as refused:
        return refused.code_name


def served(board, name, targets):
    """Whether a new debugger registers and is answered by each target."""
    try:
        client = board.client(name)
        return all(client.call(client.resolve(target), "instance_ping", {"payload": 4}, timeout=SERVED_WITHIN) == 4
                   for target in targets)
    except (OpalError, OSError, TimeoutError):
        return False


def test_a_proxy_function_unregisters_no_other_debuggers_instance(start_board):
    board = start_board()
    hostile, other = board.client("e2e.hostile"), board.client("e2e.other")
    timer0 = proxy_on_timer0(hostile, "instanceRegistry_unregisterInstance", 0)
    assert refusal(lambda: hostile.call(timer0, "instanceRegistry_unregisterInstance",
                                        {"aInstId": other.inst_id})) == "E_unknown_instance_id"
    # The other debugger's instance stays its own and is served.
    assert other.call(0, "instance_ping", {"payload": 2}) == 2
    listed = [info["instId"] for info in other.list_instances(prefix="e2e.other")]
    assert other.inst_id in listed
    # Its own instance it may unregister through the same proxy.
    assert hostile.call(timer0, "instanceRegistry_unregisterInstance", {"aInstId": hostile.inst_id}) is None


def test_a_proxy_function_binds_no_instance_to_another_connection(start_board):
    board = start_board()
    hostile, other = board.client("e2e.hostile"), board.client("e2e.other")
    timer0 = proxy_on_timer0(hostile, "instanceRegistry_registerInstance", 0)
    # Every channel the program has made so far, the other debugger's among
    # them: a bound instance's answer goes to the channel it was bound to, so
    # only one bound to the hostile debugger's own channel is answered to it.
    for channel in range(1, 400):
        try:
            hostile.call(timer0, "instanceRegistry_registerInstance",
                         {"instName": f"e2e.intruder{channel}", "channelId": channel}, timeout=SERVED_WITHIN)
        except OpalError as refused:
            assert refused.code_name == "E_unsupported_argument_value", refused
        except TimeoutError:
            raise AssertionError(f"an instance was bound to channel {channel} through a proxy function")
    assert other.call(0, "instance_ping", {"payload": 3}) == 3


def test_a_proxy_function_touches_no_other_debuggers_event_buffer(start_board):
    board = start_board()
    hostile, other = board.client("e2e.hostile"), board.client("e2e.other")
    dmac = other.resolve(DMAC)
    theirs = other.call(dmac, "eventBuffer_create", {"eventStreamInfos": [], "bufferSize": 4096})["evBufId"]
    timer0 = proxy_on_timer0(hostile, "eventBuffer_destroy", dmac)
    assert refusal(lambda: hostile.call(timer0, "eventBuffer_destroy",
                                        {"evBufId": theirs})) == "E_unknown_event_buffer_id"
    # The buffer is still the other debugger's.
    assert other.call(dmac, "eventBuffer_destroy", {"evBufId": theirs}) is None


def test_what_a_proxy_function_makes_counts_against_the_callers_allowance(start_board):
    board = start_board()
    hostile = board.client("e2e.hostile")
    dmac = hostile.resolve(DMAC)
    timer0 = proxy_on_timer0(hostile, "eventBuffer_create", dmac)
    made = 0
    for _ in range(2 * BUFFERS_IN_ALLOWANCE):
        try:
            hostile.call(timer0, "eventBuffer_create", {"eventStreamInfos": [], "bufferSize": BUFFER_BYTES})
            made += 1
        except OpalError as refused:
            assert refused.code_name == "E_unsupported_argument_value", refused
    assert made <= BUFFERS_IN_ALLOWANCE, f"{made} buffers of 16 MiB held through a proxy function"
    # What it made goes with it: a fresh debugger has its whole allowance.
    hostile.close()
    fresh = board.client("e2e.fresh")
    deadline = fresh.clock() + 30
    while True:
        try:
            for _ in range(BUFFERS_IN_ALLOWANCE):
                fresh.call(dmac, "eventBuffer_create", {"eventStreamInfos": [], "bufferSize": BUFFER_BYTES - MiB})
            break
        except OpalError as refused:
            assert fresh.clock() < deadline, f"the closed debugger's buffers stayed: {refused}"
            time.sleep(0.5)


def test_a_pull_passed_on_by_a_proxy_function_stays_within_the_callers_allowance(start_board, tmp_path):
    board = start_board()
    pid = board.process.pid
    hostile = board.client("e2e.hostile")
    cpu0 = hostile.resolve(CPU0)
    timer0 = proxy_on_timer0(hostile, "image_loadDataPull", cpu0)
    image = tmp_path / "image.bin"
    image.write_bytes(bytes(BUFFERS_IN_ALLOWANCE * BUFFER_BYTES + MiB))  # 65 MiB, past the 64
    base = resident_bytes(pid)
    with pytest.raises(OpalError) as refused:
        load_image_pull(hostile, ImagePullServer(hostile), timer0, str(image), timeout=120,
                        rawAddr=0x60000000, rawSpaceId=0)
    assert refused.value.code_name == "E_data_size_error", refused.value
    grown = resident_bytes(pid) - base
    assert grown < 2 * BUFFERS_IN_ALLOWANCE * BUFFER_BYTES, f"{grown / MiB:.0f} MiB kept after a refused pull"


def test_flushes_passed_on_by_a_proxy_function_nest_within_the_callers_share(start_board):
    board = start_board()
    hostile = board.client("e2e.hostile")
    dmac = hostile.resolve(DMAC)
    buffer = hostile.call(dmac, "eventBuffer_create", {"eventStreamInfos": [], "syncEbc": True})["evBufId"]
    timer0 = proxy_on_timer0(hostile, "eventBuffer_flush", dmac)
    connection, own = hostile.connection, hostile.inst_id
    for n in range(1, 101):
        connection.send(encode(Request(own << 32 | n, timer0, "eventBuffer_flush", {"evBufId": buffer})))
    # Each flush waits for its callback, left unanswered, inside the one before.
    questions = []
    while True:
        words = connection.receive(30)
        assert words is not None, "the hostile debugger heard nothing for 30 s"
        message = decode(words)
        if isinstance(message, ErrorResponse):
            assert code_name(message.code) == "E_not_supported_while_instance_is_blocked", message
            break
        questions.append(message.id)
    assert len(questions) <= SHARE_ALONE, f"{len(questions)} flushes nested for one debugger"
    # While they wait, a newcomer is served by instance 0 and cpu0.
    assert served(board, "e2e.newcomer", (0, CPU0)), "a newcomer was kept out"
    for question in questions:
        connection.send(encode(ErrorResponse(question, 0xE104, "e2e: not taken")))


# The program waits for the hostile debuggers' callbacks for as long as the
# test runs.
PATIENT = {"GLW_RVX_OPAL_ANSWER_MS": "600000"}
FLUSHING_CONNECTIONS = 12
FLUSHES_EACH = 40
NEWCOMERS = 8


class Flusher:
    """A debugger with a syncEbc buffer on the DMA controller, which asks for
    many flushes of it and answers none of their callbacks."""

    def __init__(self, board, index, dmac):
        self.client, self.dmac = board.client(f"e2e.flusher{index}"), dmac
        self.buffer = self.client.call(dmac, "eventBuffer_create",
                                       {"eventStreamInfos": [], "syncEbc": True})["evBufId"]

    def flush(self):
        for n in range(1, FLUSHES_EACH + 1):
            self.client.connection.send(encode(Request(self.client.inst_id << 32 | 1000 + n, self.dmac,
                                                       "eventBuffer_flush", {"evBufId": self.buffer})))


def test_a_newcomer_is_served_whatever_other_debuggers_leave_waiting(start_board):
    board = start_board(env=PATIENT)
    dmac = board.client("e2e.finder").resolve(DMAC)
    flushers = [Flusher(board, index, dmac) for index in range(FLUSHING_CONNECTIONS)]
    # Each flood taken in turn, the last's nested deliveries made.
    for flusher in flushers:
        flusher.flush()
        let_pass(board.process.pid, 0.2)
    let_pass(board.process.pid, 1)
    kept_out = [index for index in range(NEWCOMERS) if not served(board, f"e2e.newcomer{index}", (0, CPU0, DMAC))]
    assert not kept_out, f"{len(kept_out)} of {NEWCOMERS} newcomers kept out by {FLUSHING_CONNECTIONS} debuggers"


NOTIFYING_CONNECTIONS = 4
SOURCES_EACH = 48
NAME_BYTES = MiB


def register_sources_by_notification(board, index, dmac, proxied):
    """A debugger that registers proxy event sources with 1 MiB names on the
    DMA controller by notification (directly, or passed on by a proxy
    function on timer 0), answers the program's questions about them, and
    closes; the first name."""
    client = board.client(f"e2e.notifier{index}")
    client.serve("event_getEventSource",
                 lambda client, params, message: {"name": params["name"], "fields": [], "evSrcId": 3})
    way = proxy_on_timer0(client, "event_registerProxyEventSource", dmac) if proxied else dmac
    names = [f"e2e_orphan{index}_{n}_" + "n" * NAME_BYTES for n in range(SOURCES_EACH)]
    for name in names:
        client.notify(way, "event_registerProxyEventSource", {"name": name, "targetInstId": client.inst_id})
    client.poll(2.0)
    client.close()
    return names[0]


@pytest.mark.parametrize("proxied", [False, True], ids=["direct", "through a proxy function"])
def test_proxy_event_sources_sent_as_notifications_do_not_outlive_their_connection(start_board, proxied):
    board = start_board()
    pid = board.process.pid
    dmac = board.client("e2e.finder").resolve(DMAC)
    base = resident_bytes(pid)
    first_names = [register_sources_by_notification(board, index, dmac, proxied)
                   for index in range(NOTIFYING_CONNECTIONS)]
    fresh = board.client("e2e.fresh")
    # No name stays taken ...
    for name in first_names:
        assert refusal(lambda: fresh.call(dmac, "event_getEventSource", {"name": name})) == \
            "E_unknown_event_source", "a closed connection's proxy source stays"
    # ... nor the allowance spent on them: a fresh debugger has its 64 MiB ...
    for _ in range(BUFFERS_IN_ALLOWANCE):
        fresh.call(dmac, "eventBuffer_create", {"eventStreamInfos": [], "bufferSize": BUFFER_BYTES - MiB})
    # ... nor the memory: the names sent were 192 MiB.
    wait_within(lambda: resident_bytes(pid) <= base + 64 * MiB, pid,
                "more than 64 MiB over the base kept after the notifiers closed", within=15,
                look_every=0.5)
