"""No debugger keeps another out or makes the program work for it after it
has gone, tried over real sockets against the whole board: a debugger whose
waited callbacks nest takes at most its share of the thread's nesting, a
recursive instance_ping2 ends with its asker, a ping back answered with no
ping's result is counted as another payload, a plain ping keeps nothing, and
what the program asks while it serves a debugger counts for that debugger.
Expected figures are the README's: 32 nested deliveries on a thread, a
debugger's share at most half of what the others leave (16 alone), 64 MiB
kept per connection, 16384 requests owed per connection."""


import pytest

from board_program import CPU0, start_board  # noqa: F401 - start_board is a fixture
from progress import cpu_seconds, let_pass
from test_opal_server_bounds import DMAC, PATIENT, NestingBlocker
from zrkopal import ErrorResponse, OpalError, Request, decode, encode
from zrkopal.errors import code_name

MiB = 1 << 20
SHARE_ALONE = 16  # half of the 32 nested deliveries
E_IO_ERROR = 0xE116
OWED_BOUND = 16384


def test_a_debugger_whose_callbacks_wait_takes_only_its_share_of_the_nesting(start_board):
    board = start_board(env=PATIENT)
    registered = board.client("e2e.registered")
    dmac = registered.resolve(DMAC)
    # Its flushes nest while each waits for its callback, until its share.
    blocker = NestingBlocker(board, dmac)
    assert len(blocker.questions) == SHARE_ALONE
    # Served while the blocker's callbacks are waited for: a newcomer and a
    # debugger registered before.
    newcomer = board.client("e2e.newcomer")
    for client in (newcomer, registered):
        assert client.call(0, "instance_ping", {"payload": 5}, timeout=10) == 5
        assert client.call(CPU0, "instance_ping", {"payload": 6}, timeout=10) == 6
    assert board.guest("e2e.reader").read32(0x20000000) is not None
    blocker.answer()


@pytest.mark.parametrize("answer", [None, 5])
@pytest.mark.parametrize("target", [0, CPU0])
def test_a_ping_back_answered_with_no_ping_result_counts_as_another_payload(start_board, target, answer):
    board = start_board()
    debugger = board.client("e2e.pinged")
    debugger.serve("instance_ping2", lambda client, params, message: answer)
    result = debugger.call(target, "instance_ping2", {"payload": 7, "recursive": 1, "nCalls": 2}, timeout=20)
    assert result == {"payload": 7, "recursive": 1, "numCallsOk": 0, "errors": [E_IO_ERROR, E_IO_ERROR]}


def test_a_plain_ping_keeps_nothing_of_its_connection(start_board):
    board = start_board()
    debugger = board.client("e2e.full")
    dmac = debugger.resolve(DMAC)
    # 63.5 MiB of the 64 MiB the connection keeps.
    for size in (16 * MiB, 16 * MiB, 16 * MiB, 15 * MiB + MiB // 2):
        debugger.call(dmac, "eventBuffer_create", {"eventStreamInfos": [], "mode": "overwrite", "bufferSize": size})
    payload = "p" * MiB
    for target in (0, CPU0, dmac):
        assert debugger.call(target, "instance_ping2", {"payload": payload, "recursive": 0}) == {
            "payload": payload, "recursive": 0}


@pytest.mark.parametrize("target", [0, CPU0])
def test_a_recursive_ping_ends_with_its_asker(start_board, target):
    board = start_board()
    asker = board.client("e2e.asker")
    target = asker.resolve(target)
    connection = asker.connection
    connection.send(encode(Request(asker.inst_id << 32 | 1, target, "instance_ping2",
                                   {"payload": "x" * (8 * MiB), "recursive": 1, "nCalls": 100000})))
    first = decode(connection.receive(30))
    assert first.method == "instance_ping2", first
    asker.close()
    # The chain's next call finds the asker gone; the thread is idle after.
    let_pass(board.process.pid, 2)
    before = cpu_seconds(board.process.pid)
    let_pass(board.process.pid, 4)
    busy = cpu_seconds(board.process.pid) - before
    assert busy < 1, f"{busy:.1f} s of CPU in 4 s of the program's time after the asker closed"
    newcomer = board.client("e2e.newcomer")
    assert newcomer.call(0, "instance_ping", {"payload": 1}, timeout=5) == 1


def test_what_the_program_asks_for_a_debugger_counts_for_that_debugger(start_board):
    board = start_board()
    target_owner = board.client("e2e.target")
    asker = board.client("e2e.asker")
    dmac = asker.resolve(DMAC)
    # The asker's proxy source on the DMA controller stands for a source of
    # the other debugger's instance, which answers while it is made.
    target_owner.serve("event_getEventSource",
                       lambda client, params, message: {"name": params["name"], "fields": [], "evSrcId": 3})
    target_owner.serve("eventStream_create", lambda client, params, message: params.get("minEsId", 0))
    request = asker.send_call(dmac, "event_registerProxyEventSource",
                              {"name": "e2e_theirs", "targetInstId": target_owner.inst_id})
    target_owner.poll(0.5)
    asker.wait_result(request)
    source = asker.call(dmac, "event_getEventSource", {"name": "e2e_theirs"})["evSrcId"]
    request = asker.send_call(dmac, "eventStream_create", {"evSrcId": source, "ecInstId": asker.inst_id})
    target_owner.poll(0.5)
    stream = asker.wait_result(request)
    # The asker's calls on its stream are passed on to the other debugger,
    # which answers none of them: up to the bound, they are the asker's.
    connection = asker.connection
    for n in range(OWED_BOUND + 10):
        connection.send(encode(Request(asker.inst_id << 32 | (1000 + n), dmac, "eventStream_getCounter",
                                       {"esId": stream})))
    refused = 0
    while refused < 10:
        message = decode(connection.receive(60))
        assert isinstance(message, ErrorResponse), message
        assert code_name(message.code) == "E_not_supported_while_instance_is_blocked", message
        refused += 1
    # The other debugger's own request that makes the program ask it is served.
    request = target_owner.send_call(0, "instance_ping2", {"payload": 3, "recursive": 1})
    deadline = target_owner.clock() + 30
    while target_owner.clock() < deadline:
        words = target_owner.connection.receive(1)
        if words is None:
            continue
        message = decode(words)
        if getattr(message, "method", None) == "instance_ping2":
            target_owner._dispatch(message)
        elif getattr(message, "id", None) == request:
            assert not isinstance(message, ErrorResponse), message
            assert message.result["numCallsOk"] == 1, message.result
            return
    raise AssertionError("the other debugger's ping was not answered")


def test_a_registration_refused_for_its_held_copy_leaves_its_name_free(start_board):
    board = start_board()
    debugger = board.client("e2e.registrar")
    dmac = debugger.resolve(DMAC)
    debugger.serve("event_getEventSource",
                   lambda client, params, message: {"name": params["name"], "fields": [], "evSrcId": 3})
    # About 100 KiB of the connection's 64 MiB left, as a refusal tells.
    buffers = [debugger.call(dmac, "eventBuffer_create", {"eventStreamInfos": [], "bufferSize": size})["evBufId"]
               for size in (16 * MiB, 16 * MiB, 16 * MiB, 16 * MiB - 100 * 1024)]
    with pytest.raises(OpalError) as refused:
        debugger.call(dmac, "eventBuffer_create", {"eventStreamInfos": [], "bufferSize": 16 * MiB})
    left = int(refused.value.message.split(":")[0].split()[-1])
    assert left > 8192, refused.value.message
    # Room for the source (512 bytes and its name), but not for the request
    # kept until the target answers as well.
    name = "e2e_" + "n" * ((left - 1024) * 3 // 4)
    with pytest.raises(OpalError) as refused:
        debugger.call(dmac, "event_registerProxyEventSource", {"name": name, "targetInstId": debugger.inst_id})
    assert refused.value.code_name == "E_unsupported_argument_value", refused.value
    debugger.call(dmac, "eventBuffer_destroy", {"evBufId": buffers.pop()})
    debugger.call(dmac, "event_registerProxyEventSource", {"name": name, "targetInstId": debugger.inst_id})
    assert debugger.call(dmac, "event_getEventSource", {"name": name})["name"] == name



def test_refused_stream_destroys_at_a_close_write_one_line(start_board):
    board = start_board()
    debugger = board.client("e2e.own_source")
    dmac = debugger.resolve(DMAC)
    debugger.serve("event_getEventSource",
                   lambda client, params, message: {"name": params["name"], "fields": [], "evSrcId": 3})
    streams = iter(range(1, 1000))
    debugger.serve("eventStream_create", lambda client, params, message: next(streams))
    # A buffer of 50 streams whose source is the debugger's own instance:
    # at its close each destroy finds that instance gone.
    debugger.call(dmac, "eventBuffer_create", {"bufferSize": 4096, "eventStreamInfos": [
        {"sInstId": debugger.inst_id, "evSrcName": f"e2e_source{n}"} for n in range(50)]})
    debugger.close()
    board.client("e2e.after").call(0, "instance_ping", {"payload": 1})
    let_pass(board.process.pid, 2)
    while not board.lines.empty():
        line = board.lines.get()
        if line is not None:
            board.output.append(line)
    refusals = [line for line in board.output if "eventStream_destroy of stream" in line]
    assert len(refusals) == 1, refusals
