"""What the program does later for a debugger (drops its proxy's and its
buffer's streams, runs its breakpoint's action, emits into its buffer, waits
for its callbacks) acts for that debugger alone, and an id it kept names no
other debugger's object by then, though ids are given again: tried over real
sockets on cpu0, the DMA controller and the test program's testbed, each
case seen by the honest debugger (C, the owner) as what it would notice: its
streams gone or disabled, records it did not make, callbacks it did not ask
for, a line per instance in the log."""

import re

import pytest

from board_program import BOARD, CPU0, GuestMemory, start_board  # noqa: F401 - start_board is a fixture
from opal_program import new_lines, wait_until
from progress import wait_within
from test_opal_owners import serving
from test_opal_testbed import testbed_program  # noqa: F401 - a fixture
from zrkopal import OpalError

DMAC = f"component.{BOARD}.zrk_tqb2.tqb2_uvo_dmac"
# A memory with event sources of its own.
SSRAM1 = f"component.{BOARD}.zrk_tqb2.ssram1"
# The controller's registers, each read an event of its RegisterRead source.
DMAC_BASE = 0x40025000
SOURCE = "RegisterRead"
# The line said once every 10 s, and the count held back said after.
LATE_LINE = re.compile(r"Instance (\d+) let a callback pass the answer time")
LATE_HELD = re.compile(r"Instances that let a callback pass the answer time: (\d+) more")


def source_id(client, inst_id, name=SOURCE):
    return client.call(inst_id, "event_getEventSource", {"name": name})["evSrcId"]


def stream_at(client, inst_id, ev_src_id, min_es_id=0, **more):
    """A stream of the source to the client, at the first free id from min_es_id."""
    return client.call(inst_id, "eventStream_create",
                       {"evSrcId": ev_src_id, "ecInstId": client.inst_id, "minEsId": min_es_id, **more})


def still_own(client, inst_id, es_ids):
    """Whether each stream is still there for its owner (disabling it is
    harmless: a dropped one is unknown)."""
    held = {}
    for es_id in es_ids:
        try:
            client.call(inst_id, "eventStream_disable", {"esId": es_id})
            held[es_id] = True
        except OpalError as error:
            held[es_id] = error.code_name
    return held


def proxy_of_the_controllers_source(client, cpu0, dmac):
    """The client's proxy on cpu0 of the controller's source; its evSrcId."""
    client.call(cpu0, "event_registerProxyEventSource", {"name": SOURCE, "targetInstId": dmac})
    return source_id(client, cpu0)


def test_a_proxy_source_gone_drops_no_stream_that_took_its_streams_ids(start_board):
    board = start_board()
    hostile, victim = board.client("e2e.hostile"), board.client("e2e.victim")
    cpu0, dmac = hostile.resolve(CPU0), hostile.resolve(DMAC)
    proxy = proxy_of_the_controllers_source(hostile, cpu0, dmac)
    # Its streams through the proxy live at the controller, owned there by
    # it: it destroys them there, and the shadows on cpu0 stay.
    forwarded = [stream_at(hostile, cpu0, proxy) for _ in range(2)]
    for es_id in forwarded:
        hostile.call(dmac, "eventStream_destroy", {"esId": es_id})
    # The victim's next streams at the controller take the freed ids.
    victims = [stream_at(victim, dmac, source_id(victim, dmac), min_es_id=es_id) for es_id in forwarded]
    assert victims == forwarded
    refused = [pytest.raises(OpalError, hostile.call, dmac, "eventStream_destroy", {"esId": es_id})
               for es_id in victims]
    assert [error.value.code_name for error in refused] == ["E_unknown_event_stream_id"] * 2
    # The shadows' drops, sent as the proxy goes, reach the controller
    # before the victim's next request.
    hostile.call(cpu0, "event_unregisterProxyEventSource", {"name": SOURCE})
    assert still_own(victim, dmac, victims) == {es_id: True for es_id in victims}


def test_a_buffer_destroyed_drops_no_stream_that_took_its_streams_id(start_board):
    board = start_board()
    hostile, victim = board.client("e2e.hostile"), board.client("e2e.victim")
    cpu0, ssram1, dmac = (hostile.resolve(name) for name in (CPU0, SSRAM1, DMAC))
    # Its buffer on cpu0 holds a stream on its proxy on the memory: a shadow
    # there of the controller's stream.
    proxy = proxy_of_the_controllers_source(hostile, ssram1, dmac)
    made = hostile.call(cpu0, "eventBuffer_create", {
        "eventStreamInfos": [{"sInstId": ssram1, "evSrcId": proxy}], "mode": "overwrite"})
    kept = made["eventStreamInfos"][0]["esId"]
    # The proxy goes with its shadow, and the victim's next stream on the
    # memory's own source takes the id the buffer keeps.
    hostile.call(ssram1, "event_unregisterProxyEventSource", {"name": SOURCE})
    own_source = victim.call(ssram1, "event_getEventSources")[0]["evSrcId"]
    taken = stream_at(victim, ssram1, own_source, min_es_id=kept)
    assert taken == kept
    hostile.call(cpu0, "eventBuffer_destroy", {"evBufId": made["evBufId"]})
    assert still_own(victim, ssram1, [taken]) == {taken: True}


def test_only_a_buffers_streams_and_its_connection_put_records_in_it(start_board):
    board = start_board()
    forger, owner = board.client("e2e.forger"), board.client("e2e.owner")
    cpu0, dmac = owner.resolve(CPU0), owner.resolve(DMAC)
    made = owner.call(cpu0, "eventBuffer_create", {
        "eventStreamInfos": [{"sInstId": dmac, "evSrcName": SOURCE}], "mode": "send", "bufferSize": 4096})
    es_id = made["eventStreamInfos"][0]["esId"]
    sent = []
    owner.serve("ebc_default", lambda _client, params, _message: sent.append(params))
    # 25 records that would each fill the 4 KiB buffer, named as its
    # stream's, from another debugger.
    for _ in range(25):
        forger.notify(cpu0, "ec_eventBuffer",
                      {"sInstId": dmac, "esId": es_id, "time": 1, "fields": {"FORGED": "f" * 4000}})
    # The forger's read of a register is an event the program emits into the
    # buffer, whoever caused it; answered after the records above.
    GuestMemory(forger).read(DMAC_BASE, 1)
    owner.call(cpu0, "eventBuffer_flush", {"evBufId": made["evBufId"]})
    wait_until(lambda: sent, owner)
    records = [event for params in sent for event in params["events"]]
    assert len(sent) == 1 and records, sent
    assert not [event for event in records if "FORGED" in event["fields"]]


def test_a_proxy_served_by_a_debugger_feeds_another_debuggers_buffer(start_board):
    """The provider's proxy on cpu0 targets the provider's own instance,
    which then emits the records of the streams made through it, under the
    instance that asked (cpu0): the owner's buffer takes them, and still no
    third debugger's."""
    board = start_board()
    provider, owner = board.client("e2e.provider"), board.client("e2e.owner")
    forger = board.client("e2e.forger")
    cpu0 = owner.resolve(CPU0)
    askers = []
    provider.serve("event_getEventSource",
                   lambda _client, params, _message: {"name": params["name"], "fields": [], "evSrcId": 3})

    def create(_client, _params, message):
        askers.append(message.id >> 32)
        return 40 + len(askers)
    provider.serve("eventStream_create", create)
    provider.call(cpu0, "event_registerProxyEventSource", {"name": "served", "targetInstId": provider.inst_id})
    with serving(provider):
        made = owner.call(cpu0, "eventBuffer_create",
                          {"eventStreamInfos": [{"sInstId": cpu0, "evSrcName": "served"}], "mode": "overwrite"})
    es_id = made["eventStreamInfos"][0]["esId"]
    for sender, time_ in ((provider, 7), (forger, 8)):
        sender.notify(cpu0, "ec_eventBuffer", {"sInstId": askers[0], "esId": es_id, "time": time_, "fields": {}})
        # Answered after the record above.
        sender.call(cpu0, "instance_ping", {"payload": 1})
    sent = []
    owner.serve("ebc_default", lambda _client, params, _message: sent.append(params))
    owner.call(cpu0, "eventBuffer_flush", {"evBufId": made["evBufId"]})
    wait_until(lambda: sent, owner)
    assert [event["time"] for params in sent for event in params["events"]] == [7], sent


def test_another_debuggers_stream_is_unknown_to_reads_too(start_board):
    board = start_board()
    owner, other = board.client("e2e.owner"), board.client("e2e.other")
    for host in (CPU0, DMAC):
        inst_id, dmac = owner.resolve(host), owner.resolve(DMAC)
        if host == CPU0:
            source = proxy_of_the_controllers_source(owner, inst_id, dmac)
        else:
            source = source_id(owner, inst_id)
        es_id = stream_at(owner, inst_id, source, counter=True, startVal=5)
        assert owner.call(inst_id, "eventStream_getCounter", {"esId": es_id}) == 5
        answers = {}
        for method in ("eventStream_getCounter", "eventStream_getState"):
            with pytest.raises(OpalError) as refused:
                other.call(inst_id, method, {"esId": es_id})
            answers[method] = (refused.value.code_name, refused.value.message)
        assert answers == {method: ("E_unknown_event_stream_id", "Unknown event stream id") for method in answers}, host


def test_callbacks_past_the_answer_time_are_one_line_per_interval(start_board):
    board = start_board(env={"GLW_RVX_OPAL_ANSWER_MS": "200"})
    silent = [board.client(f"e2e.silent{n}") for n in range(4)]
    cpu0 = silent[0].resolve(CPU0)
    for client in silent:
        # A flush waited for by cpu0, never answered: the client reads
        # nothing once it has asked.
        buffer = client.call(cpu0, "eventBuffer_create", {"eventStreamInfos": [], "syncEbc": True})
        client.send_call(cpu0, "eventBuffer_flush", {"evBufId": buffer["evBufId"]})
    # The count held back is said once the 10 s are over, as the program
    # goes on serving.
    driver = board.client("e2e.driver")
    held = []

    def serve():
        driver.call(cpu0, "instance_ping", {"payload": 1})
        driver.poll(0.1)
        held.extend(found for line in new_lines(board) for found in [LATE_HELD.search(line)] if found)
    wait_within(lambda: held, board.process.pid, "no count of the lines held back", within=60, step=serve,
                look_every=0)
    late = [line for line in board.output if LATE_LINE.search(line)]
    assert (len(late), int(held[0].group(1))) == (1, len(silent) - 1), late


def instance_of_the_testbed(client):
    return client.resolve("component.testbed")


def test_a_breakpoints_action_acts_for_the_debugger_that_set_it(testbed_program):
    hostile, victim = testbed_program.client("e2e.hostile"), testbed_program.client("e2e.victim")
    inst_id = instance_of_the_testbed(victim)
    hits = []
    victim.on_event("ec_hit", lambda event: hits.append(event["fields"]))
    source = source_id(victim, inst_id, "OPAL_BREAKPOINT_HIT")
    def disabling(es_id):
        """A breakpoint on count register 0, written at every tick of the
        testbed, whose action disables the stream es_id."""
        return {"type": "register", "rscId": 0, "action": {"action": "eventStream_disable", "esId": es_id}}
    # An action on another's stream is refused when it is set ...
    theirs = stream_at(victim, inst_id, source, ecFunc="ec_hit", syncEc=True)
    with pytest.raises(OpalError) as refused:
        hostile.call(inst_id, "breakpoint_set", disabling(theirs))
    assert refused.value.code_name == "E_unsupported_argument_combination"
    victim.call(inst_id, "eventStream_destroy", {"esId": theirs})
    # ... and one on its own stream does not reach the stream that took the
    # id by the time of the hit.
    own = stream_at(hostile, inst_id, source, disable=True)
    hostile.call(inst_id, "breakpoint_set", disabling(own))
    hostile.call(inst_id, "eventStream_destroy", {"esId": own})
    assert stream_at(victim, inst_id, source, min_es_id=own, ecFunc="ec_hit", syncEc=True) == own
    # A second stream of the victim's, made later, that no action names: its
    # hit comes after the first stream's.
    witnessed = []
    victim.on_event("ec_witness", lambda event: witnessed.append(event["fields"]))
    stream_at(victim, inst_id, source, min_es_id=own + 1, ecFunc="ec_witness", syncEc=True)
    victim.call(1, "simulationTime_run")
    wait_until(lambda: witnessed, victim, timeout=60)
    victim.call(1, "simulationTime_stop")
    assert hits, f"the victim's stream {own} had no hit: another's breakpoint action disabled it"
    assert still_own(victim, inst_id, [own]) == {own: True}
