"""What a debugger makes an instance keep through events, tried with real
sockets on cpu0 (served by the processor-model library) and on the UVO DMA
controller (served by the program): its event buffers count in one budget per
process (64 MiB per connection, 256 MiB over all), only its own connection
touches them, the records it puts in them count with them (the program's
resident memory measured), the streams one connection holds on an instance
are bound (1024), so that other debuggers still get theirs
(test_opal_proxy_source_churn.py: a proxy event source leaves nothing behind
once unregistered)."""

import re
import struct

import pytest

from board_program import BOARD, CPU0, start_board  # noqa: F401 - start_board is a fixture
from opal_program import resident_bytes
from test_opal_costs import peak_growth
from test_opal_server_bounds import settled_resident
from zrkopal import Notification, OpalError, encode

MiB = 1 << 20
PER_CONNECTION = 64 * MiB
SLACK = 32 * MiB  # what the program may take beyond a bound (messages in flight, allocator)
KEPT_BLOCKS = 64 * MiB  # the large blocks of messages the allocator keeps a few seconds for reuse
STREAMS_PER_INSTANCE = 1024
DMAC = f"component.{BOARD}.zrk_tqb2.tqb2_uvo_dmac"
REFUSED_BY_THE_CONNECTION = re.compile(
    r"^bufferSize must not exceed (\d+): a connection keeps at most " + str(PER_CONNECTION) + " bytes$")
RECORD = "r" * (8 * MiB)  # the text of one record's "fields"


def record_sender(client, host, source):
    """send(esId): notifies the host of one record of RECORD through the
    callback of the source's stream esId. The record is encoded once, each
    stream's id put in its place: encoding 8 MiB anew for each would take
    the client far longer than the program takes to keep it."""
    def words(es_id, text):
        return encode(Notification(host, "ec_eventBuffer", {"sInstId": source, "esId": es_id, "time": 1,
                                                             "fields": {"TEXT": text}}))
    small = {es_id: words(es_id, "r") for es_id in (1, 2)}
    at = [index for index, (one, two) in enumerate(zip(small[1], small[2])) if one != two]
    assert len(at) == 1, f"the stream's id is not one word of the notification: {at}"
    at = at[0]
    record = words(1, RECORD)
    template = bytearray(struct.pack(f"<{len(record)}Q", *record))

    def send(es_id):
        template[8 * at:8 * at + 8] = struct.pack("<Q", words(es_id, "r")[at])
        client.connection.send_bytes(template)
    return send


def refused(call):
    with pytest.raises(OpalError) as error:
        call()
    return error.value


def register_read_stream(source):
    return {"sInstId": source, "evSrcName": "RegisterRead"}


def create_buffer(client, host, streams, size, mode="overwrite", **more):
    return client.call(host, "eventBuffer_create",
                       {"eventStreamInfos": streams, "mode": mode, "bufferSize": size, **more})


@pytest.mark.parametrize("host_name", [CPU0, DMAC])
def test_the_buffers_of_a_connection_are_bound_and_only_it_touches_them(start_board, host_name):
    board = start_board()
    first, second = board.client("e2e.first"), board.client("e2e.second")
    host, dmac = first.resolve(host_name), first.resolve(DMAC)
    made, refusal = [], None
    for _ in range(8):
        try:
            made.append(create_buffer(first, host, [register_read_stream(dmac)], 16 * MiB)["evBufId"])
        except OpalError as error:
            refusal = error
            break
    # Four 16 MiB buffers make 64 MiB; their streams count too.
    assert 3 <= len(made) <= PER_CONNECTION // (16 * MiB), made
    assert refusal is not None and refusal.code_name == "E_unsupported_argument_value"
    left = REFUSED_BY_THE_CONNECTION.match(refusal.message)
    assert left and int(left.group(1)) < 16 * MiB, refusal.message

    # Another connection neither destroys them nor makes one that calls back
    # the first connection's instance.
    assert refused(lambda: second.call(host, "eventBuffer_destroy", {"evBufId": made[0]})).code_name == \
        "E_unknown_event_buffer_id"
    assert refused(lambda: create_buffer(second, host, [], 4096, ebcInstId=first.inst_id)).code_name == \
        "E_unknown_callback_instance_id"
    # It has a bound of its own, and a destroyed buffer's share comes back.
    create_buffer(second, host, [register_read_stream(dmac)], 16 * MiB)
    first.call(host, "eventBuffer_destroy", {"evBufId": made[0]})
    create_buffer(first, host, [register_read_stream(dmac)], 16 * MiB)


@pytest.mark.parametrize("host_name", [CPU0, DMAC])
def test_records_a_debugger_puts_in_its_own_buffers_count_in_its_bound(start_board, host_name):
    board = start_board()
    pid = board.process.pid
    # "overwrite" and "drop" buffers keep their records; a "send" buffer
    # sends each at once (to a debugger that reads it) and gives its words
    # back.
    for mode, size, keeps in (("overwrite", 0, True), ("drop", 8, True), ("send", 0, False)):
        client = board.client(f"e2e.{mode}")
        host, dmac = client.resolve(host_name), client.resolve(DMAC)
        streams = [create_buffer(client, host, [register_read_stream(dmac)], size, mode)["eventStreamInfos"][0]
                   for _ in range(20)]
        base = resident_bytes(pid)
        # Each buffer is offered an 8 MiB record through the callback of its
        # stream; 20 of them would hold 160 MiB.
        send_record = record_sender(client, host, dmac)

        def offer_records():
            for stream in streams:
                send_record(stream["esId"])
                if not keeps:
                    client.call(host, "instance_getProperties")
            # Answered after the records: they have all arrived.
            client.call(host, "instance_getProperties")
        # Never more than the bound at any moment, the messages' large blocks
        # kept for reuse a few seconds after the last (more of them the
        # faster the records came) beside it...
        peak = peak_growth(pid, offer_records)
        assert peak < PER_CONNECTION + SLACK + KEPT_BLOCKS, f"{mode}: {peak // MiB} MiB above the base at its peak"
        # ...and once those are given back, what stays is what the buffers keep.
        grown = settled_resident(pid, base + PER_CONNECTION + SLACK, rest=15) - base
        assert grown < PER_CONNECTION + SLACK, f"{mode}: {grown // MiB} MiB above the base"
        # What they keep leaves no room for another large buffer.
        if keeps:
            refusal = refused(lambda: create_buffer(client, host, [], 16 * MiB))
            assert REFUSED_BY_THE_CONNECTION.match(refusal.message), refusal.message


@pytest.mark.parametrize("host_name", [CPU0, DMAC])
def test_one_debugger_cannot_take_every_stream_of_an_instance(start_board, host_name):
    board = start_board()
    greedy, other = board.client("e2e.greedy"), board.client("e2e.other")
    host, dmac = greedy.resolve(host_name), greedy.resolve(DMAC)
    # The streams of a buffer on host are streams of the controller.
    too_many = [register_read_stream(dmac)] * (STREAMS_PER_INSTANCE + 1)
    refusal = refused(lambda: create_buffer(greedy, host, too_many, 0))
    assert (refusal.code_name, refusal.message) == (
        "E_error_creating_event_stream",
        f"A connection holds at most {STREAMS_PER_INSTANCE} event streams on an instance")
    create_buffer(greedy, host, too_many[1:], 0)
    source = greedy.call(dmac, "event_getEventSource", {"name": "RegisterRead"})["evSrcId"]
    refusal = refused(lambda: greedy.call(dmac, "eventStream_create",
                                          {"evSrcId": source, "ecInstId": greedy.inst_id}))
    assert refusal.code_name == "E_error_creating_event_stream"
    # Every other debugger still gets its streams there.
    assert isinstance(other.subscribe(dmac, "RegisterRead"), int)
    create_buffer(other, host, [register_read_stream(dmac)], 0)
