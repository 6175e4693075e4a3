"""What one debugger makes the program keep belongs to its connection, tried
over real sockets on instance 0, cpu0 and the DMA controller: no other
connection removes, lists, clears or destroys it (another's proxy function,
stream or listed image is as unknown to it as none), what it costs counts in
the asking connection's budget (64 MiB per connection, 1024 streams per
connection on an instance, 16384 requests owed to debuggers, counted against
the connection that asked them) and it goes when that connection closes.
Lines a peer can make the program repeat come at most once per 10 s."""

import contextlib
import socket
import struct
import threading
import time

import pytest

from board_program import CPU0, start_board  # noqa: F401 - start_board is a fixture
from opal_program import resident_bytes
from progress import let_pass
from test_opal_costs import peak_growth
from test_opal_server_bounds import DMAC, PeakResident, base_resident, settled_resident
from zrkopal import ErrorResponse, Notification, OpalError, Request, Response, decode, encode
from zrkopal.errors import code_name

MiB = 1 << 20
PER_CONNECTION = 64 * MiB
STREAMS_ON_AN_INSTANCE = 1024
STREAMS_PER_RECEIVER = 256
OWED_BOUND = 16384
CHUNK = 1 * MiB
GIVEN_BACK = 32 * MiB
SLACK = 32 * MiB
KEPT_BLOCKS = 64 * MiB  # the large blocks of messages the allocator keeps a few seconds for reuse
# A request's path may be long; the list keeps it until cleared or its
# connection goes.
LONG_PATH = "p" * (4 * MiB)
LOADS = 20
PEERS_WITH_A_BAD_HEADER = 200


def refusal(call):
    with pytest.raises(OpalError) as error:
        call()
    return error.value


def outcomes(client, ids):
    """The result, or the OpalError, of each request sent, in order."""
    results = []
    for request_id in ids:
        try:
            results.append(client.wait_result(request_id))
        except OpalError as error:
            results.append(error)
    return results


@contextlib.contextmanager
def serving(*clients):
    """The clients serve what reaches them, each on a thread, meanwhile."""
    done = threading.Event()

    def serve(client):
        while not done.is_set():
            client.poll(0.02)
    threads = [threading.Thread(target=serve, args=(client,), daemon=True) for client in clients]
    for thread in threads:
        thread.start()
    try:
        yield
    finally:
        done.set()
        for thread in threads:
            thread.join()


def describing(_client, params, _message):
    return {params["prefix"]: {"description": "d", "args": {}, "retval": {"type": "Value"}}}


@pytest.mark.parametrize("target", [CPU0, DMAC])
def test_only_its_own_connection_removes_a_proxy_function(start_board, target):
    board = start_board()
    owner, other, caller = (board.client(f"e2e.{name}") for name in ("owner", "other", "caller"))
    inst_id = owner.resolve(target)
    for client, answer in ((owner, "the owner's"), (other, "another's")):
        client.serve("instance_getFunctionInfo", describing)
        client.serve("e2e_answer", lambda _c, _p, _m, answer=answer: answer)
    owner.call(inst_id, "instance_registerProxyFunction", {"name": "e2e_answer"})

    # Another connection neither removes it nor takes its name over.
    taken = refusal(lambda: other.call(inst_id, "instance_unregisterProxyFunction", {"name": "e2e_answer"}))
    assert (taken.code_name, taken.message) == (
        "E_unknown_function_name", "function was not previously registered as proxy function")
    again = refusal(lambda: other.call(inst_id, "instance_registerProxyFunction", {"name": "e2e_answer"}))
    assert again.code_name == "E_function_already_registered"
    # A third debugger's call is still answered by its owner.
    with serving(owner, other):
        assert caller.call(inst_id, "e2e_answer") == "the owner's"
    owner.call(inst_id, "instance_unregisterProxyFunction", {"name": "e2e_answer"})


@pytest.mark.parametrize("host", [CPU0, DMAC])
def test_only_its_own_connection_changes_a_buffer_or_stream(start_board, host):
    board = start_board()
    owner, other = board.client("e2e.owner"), board.client("e2e.other")
    host_id, dmac = owner.resolve(host), owner.resolve(DMAC)
    # A buffer on the host of the controller's events, and a stream of them.
    source = owner.call(dmac, "event_getEventSource", {"name": "RegisterRead"})["evSrcId"]
    buffer = owner.call(host_id, "eventBuffer_create", {
        "eventStreamInfos": [{"sInstId": dmac, "evSrcId": source}], "mode": "overwrite"})["evBufId"]
    stream = owner.call(dmac, "eventStream_create", {"evSrcId": source, "ecInstId": owner.inst_id})
    refused = {method: refusal(lambda method=method, target=target: other.call(target, method, params))
               for method, target, params in (("eventBuffer_flush", host_id, {"evBufId": buffer}),
                                              ("eventBuffer_destroy", host_id, {"evBufId": buffer}),
                                              ("eventStream_disable", dmac, {"esId": stream}),
                                              ("eventStream_destroy", dmac, {"esId": stream}))}
    assert {method: (error.code_name, error.message) for method, error in refused.items()} == {
        "eventBuffer_flush": ("E_unknown_event_buffer_id", "Unknown event buffer id (in eventBuffer_flush())"),
        "eventBuffer_destroy": ("E_unknown_event_buffer_id", "Unknown event buffer id (in eventBuffer_destroy())"),
        "eventStream_disable": ("E_unknown_event_stream_id", "Unknown event stream id"),
        "eventStream_destroy": ("E_unknown_event_stream_id", "Unknown event stream id"),
    }
    # Nor does it make a stream that calls the owner back, which the owner
    # could then not destroy.
    calling_back = refusal(lambda: other.call(dmac, "eventStream_create",
                                              {"evSrcId": source, "ecInstId": owner.inst_id}))
    assert (calling_back.code_name, calling_back.message) == (
        "E_unknown_callback_instance_id", "ecInstId must be an instance registered on this connection.")
    # The owner still has both.
    owner.call(host_id, "eventBuffer_flush", {"evBufId": buffer})
    owner.call(dmac, "eventStream_destroy", {"esId": stream})
    owner.call(host_id, "eventBuffer_destroy", {"evBufId": buffer})


def test_each_connection_lists_and_clears_its_own_images(start_board):
    board = start_board()
    first, second = board.client("e2e.first"), board.client("e2e.second")
    cpu0 = first.resolve(CPU0)
    # Raw loads of no bytes write nothing and are listed.
    for client, path in ((first, "first.bin"), (second, "second.bin")):
        client.call(cpu0, "image_loadData", {"data": b"", "path": path, "rawAddr": 0, "rawSpaceId": 0})
    assert [meta["path"] for meta in second.call(cpu0, "image_getMetaInfoList")] == ["second.bin"]
    assert second.call(cpu0, "image_clearMetaInfoList") is None
    assert second.call(cpu0, "image_getMetaInfoList") == []
    listed = first.call(cpu0, "image_getMetaInfoList")
    assert [(meta["path"], meta["instId"]) for meta in listed] == [("first.bin", first.inst_id)]


def measured_board(start_board, name):
    """A board, its resident size with a debugger served, and a debugger
    with cpu0's instId."""
    board = start_board()
    base = base_resident(board)
    client = board.client(name)
    return board, base, client, client.resolve(CPU0)


def test_listed_images_count_in_their_connection_and_go_with_it(start_board):
    board, base, loader, cpu0 = measured_board(start_board, "e2e.loader")
    pid = board.process.pid
    # One request written 20 times (a 4 MiB text takes long to encode): 80
    # MiB of paths.
    load = encode(Request(loader.inst_id << 32 | 1, cpu0, "image_loadData",
                          {"data": b"", "path": LONG_PATH, "rawAddr": 0, "rawSpaceId": 0}))
    data = struct.pack(f"<{len(load)}Q", *load)
    results = []

    def load_all():
        for _ in range(LOADS):
            loader.connection.send_bytes(data)
        results.extend(decode(loader.connection.receive(60)) for _ in range(LOADS))
    # Never more than the bound at any moment, the messages' kept blocks beside it.
    peak = peak_growth(pid, load_all)
    assert peak < PER_CONNECTION + SLACK + KEPT_BLOCKS, f"{peak / MiB:.0f} MiB above the base at its peak"
    listed = [result for result in results if isinstance(result, Response)]
    refused = [result for result in results if isinstance(result, ErrorResponse)]
    assert 0 < len(listed) * len(LONG_PATH) <= PER_CONNECTION
    assert refused and {code_name(error.code) for error in refused} == {"E_unsupported_argument_value"}
    assert refused[0].message.startswith("path: the images listed for a connection keep at most 67108864 bytes")
    # The messages' large blocks are kept for reuse a few seconds after the
    # last; what stays is the list.
    held = settled_resident(pid, base + PER_CONNECTION + SLACK, rest=15)
    assert held < base + PER_CONNECTION + SLACK, f"{(held - base) / MiB:.0f} MiB above the base while listed"
    # Once it has gone, they are no longer listed, and their memory is back.
    let_pass(pid, 1)
    loader.close()
    after = settled_resident(pid, base + GIVEN_BACK, rest=15)
    assert after < base + GIVEN_BACK, f"{(after - base) / MiB:.0f} MiB above the base after it closed"
    assert board.client("e2e.after").call(cpu0, "image_getMetaInfoList") == []


def test_streams_of_instances_0_and_1_count_in_their_connection(start_board):
    board = start_board()
    debugger, other = board.client("e2e.streams"), board.client("e2e.other")
    receivers = [debugger.inst_id] + [
        debugger.call(0, "instanceRegistry_registerInstance",
                      {"instName": f"e2e.receiver{n}", "channelId": 0, "uniquify": True})["instId"]
        for n in range(4)]
    for instance in (0, 1):
        # Five receivers of 256 streams each would make 1280, with 1 KiB
        # callback names: the connection holds 1024 on the instance.
        results = outcomes(debugger, [
            debugger.send_call(instance, "eventStream_create",
                               {"evSrcId": 0, "ecInstId": receiver, "ecFunc": f"ec_{n}_" + "n" * 1000})
            for receiver in receivers for n in range(STREAMS_PER_RECEIVER)])
        made = [result for result in results if not isinstance(result, OpalError)]
        refused = {(error.code_name, error.message) for error in results if isinstance(error, OpalError)}
        assert len(made) == STREAMS_ON_AN_INSTANCE, instance
        assert refused == {("E_error_creating_event_stream",
                            "A connection holds at most 1024 event streams on an instance")}
        # The other connection gets its own, and neither destroys the first
        # one's streams nor makes one that calls it back.
        ours = other.call(instance, "eventStream_create", {"evSrcId": 0, "ecInstId": other.inst_id})
        destroyed = refusal(lambda: other.call(instance, "eventStream_destroy", {"esId": made[0]}))
        assert (destroyed.code_name, destroyed.message) == ("E_unknown_event_stream_id", "Unknown event stream id")
        calling_back = refusal(lambda: other.call(instance, "eventStream_create",
                                                  {"evSrcId": 0, "ecInstId": debugger.inst_id}))
        assert calling_back.code_name == "E_unknown_callback_instance_id"
        # Its owner destroys them, and its share comes back.
        debugger.call(instance, "eventStream_destroy", {"esId": made[0]})
        debugger.call(instance, "eventStream_create", {"evSrcId": 0, "ecInstId": debugger.inst_id})
        other.call(instance, "eventStream_destroy", {"esId": ours})


class GrowingImages:
    """Serves image_loadDataRead of images of zeros, by tag: tag's size in
    MiB. At the chunk `nest_at` of tag `outer` it asks, once, for a pull of
    tag `inner` on the same instance, and keeps that answer."""

    def __init__(self, client, target, sizes, outer=None, inner=None, nest_at=0):
        self.client, self.target, self.sizes = client, target, sizes
        self.outer, self.inner, self.nest_at = outer, inner, nest_at
        self.nested = None
        client.serve("image_loadDataRead", self._read)

    def _read(self, client, params, _message):
        tag, position, size = params["tag"], params["position"], params["size"]
        if tag == self.outer and position == self.nest_at * CHUNK and self.nested is None:
            self.nested = client.send_call(self.target, "image_loadDataPull", {"tag": self.inner})
        left = max(0, self.sizes[tag] * CHUNK - position)
        return {"data": bytes(min(size, left))}


def test_nested_pulls_count_together_in_their_connection(start_board):
    board, base, puller, cpu0 = measured_board(start_board, "e2e.puller")
    pid = board.process.pid
    # 40 MiB pulled when the second pull of 48 MiB starts: together they
    # pass 64 MiB, so the second fails, and then the first completes.
    images = GrowingImages(puller, cpu0, {0: 48, 1: 48}, outer=0, inner=1, nest_at=40)
    with PeakResident(pid) as peak:
        outer = outcomes(puller, [puller.send_call(cpu0, "image_loadDataPull", {"tag": 0})])[0]
        assert images.nested is not None
        inner = outcomes(puller, [images.nested])[0]
    assert isinstance(inner, OpalError)
    assert (inner.code_name, inner.message) == ("E_data_size_error", "Failed to pull data from the caller")
    # The first came whole, and its format is none the core knows.
    assert not (isinstance(outer, OpalError) and outer.message == "Failed to pull data from the caller"), outer
    assert peak.peak < base + PER_CONNECTION + 2 * SLACK, f"{(peak.peak - base) / MiB:.0f} MiB above the base"


def pulled_leaving_the_rest(client, target):
    """The answer to a pull of an empty image by target, whose
    image_loadDataRead the client answers while it leaves every other
    request unanswered."""
    pull_id = client.inst_id << 32 | 1
    client.connection.send(encode(Request(pull_id, target, "image_loadDataPull",
                                          {"tag": 0, "path": "empty", "rawAddr": 0, "rawSpaceId": 0})))
    while True:
        words = client.connection.receive(60)
        assert words is not None, "the pull was not answered"
        message = decode(words)
        if isinstance(message, Request) and message.method == "image_loadDataRead":
            client.connection.send(encode(Response(message.id, {"data": b""})))
        elif isinstance(message, (Response, ErrorResponse)) and message.id == pull_id:
            return message


def test_requests_owed_count_against_the_connection_that_asked_them(start_board):
    board = start_board()
    asker, target = board.client("e2e.asker"), board.client("e2e.target")
    cpu0 = asker.resolve(CPU0)
    count = OWED_BOUND + 100
    connection = asker.connection
    for n in range(count):
        connection.send(encode(Request(asker.inst_id << 32 | (n + 1), target.inst_id, "e2e_probe", {})))
    # The asker's requests past the bound are refused to it at once ...
    refused = 0
    while refused < count - OWED_BOUND:
        words = connection.receive(30)
        assert words is not None, f"{refused} refusals of {count - OWED_BOUND}"
        refused += words[0] >> 56 == 0xE2
    # ... and the target's own pull still reaches it, while it owes them all:
    # none of them counts against the target's connection.
    pulled = pulled_leaving_the_rest(target, cpu0)
    assert isinstance(pulled, Response), pulled


def lines_at_its_end(board):
    """Every line the program wrote (its standard output reaches a pipe in
    blocks: all of it has come once it has ended)."""
    board.stop()
    return board.all_output()


@pytest.mark.parametrize("stray, repeat, line", [
    (lambda peer: Response(0x7700000001, None, 0x77), 200_000, "Dropped a response with request id"),
    (lambda peer: Notification(peer.resolve(CPU0), "ec_eventBuffer",
                               {"sInstId": 77, "esId": 5, "time": 0, "fields": {}}),
     50_000, "Ignoring stray ec_eventBuffer"),
    (lambda peer: Notification(0, "e2e_junk", {}), 50_000, "Caught exception"),
])
def test_what_a_peer_repeats_is_logged_at_most_once_per_10_s(start_board, stray, repeat, line):
    board = start_board()
    peer = board.client("e2e.peer")
    began = time.monotonic()
    words, batch = encode(stray(peer)), 10_000
    for _ in range(repeat // batch):
        peer.connection.send(words * batch)
    # Answered once what came before has been taken.
    peer.call(CPU0, "instance_getFunctionInfo", {"prefix": "image_"}, timeout=120)
    logged = [text for text in lines_at_its_end(board) if line in text]
    assert 1 <= len(logged) <= 2 + (time.monotonic() - began) // 10, f"{len(logged)} lines for {repeat} strays"


def test_peers_closed_for_a_bad_header_are_logged_at_most_once_per_10_s(start_board):
    board = start_board()
    began = time.monotonic()
    for _ in range(PEERS_WITH_A_BAD_HEADER):
        with socket.create_connection((board.host, board.port), timeout=30) as peer:
            peer.sendall(struct.pack("<2Q", 0xB000000000000002, 0))
            assert peer.recv(1) == b""
    board.client("e2e.after").call(0, "instance_ping", {"payload": 1})
    logged = [text for text in lines_at_its_end(board) if "is no message header" in text]
    assert 1 <= len(logged) <= 2 + (time.monotonic() - began) // 10, f"{len(logged)} lines"
