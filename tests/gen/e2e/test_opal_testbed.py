"""The add-ons of the test program's testbed component through the Python
client: its resources listed, read while the simulation runs, written and
read back, and a refused write that changes nothing; its TICK event through
streams and event buffers, and what one client may do to another's."""

import os
import time

import pytest

from opal_program import OpalProgram, wait_until
from zrkopal import OpalError

COUNT, CTRL, EN, MODE, NAME, PC, PERIOD, RESULT = range(8)


@pytest.fixture
def testbed_program():
    """The stopped test program."""
    path = os.environ.get("ZRK_OPAL_TESTBED")
    if not path or not os.access(path, os.X_OK):
        pytest.fail("ZRK_OPAL_TESTBED does not name the built test program")
    opal = OpalProgram(path, "--debug-start-stopped")
    try:
        yield opal
    finally:
        opal.stop()


@pytest.fixture
def testbed(testbed_program):
    """A client of the stopped test program and the testbed's instance id."""
    client = testbed_program.client("e2e.testbed")
    found = [info["instId"] for info in client.list_instances() if info["instName"] == "component.testbed"]
    assert len(found) == 1
    return client, found[0]


def read(client, inst_id, *rsc_ids):
    return client.call(inst_id, "resource_read", {"rscIds": list(rsc_ids)})


def test_groups_and_resources_are_listed_without_the_hidden_one(testbed):
    client, inst_id = testbed
    groups = client.call(inst_id, "resource_getListOfResourceGroups")
    assert [(group["name"], list(group["resourceList"])) for group in groups] == \
        [("Regs", [COUNT, CTRL, EN, MODE, NAME, RESULT]), ("Params", [PERIOD])]
    listed = {info["name"]: info for info in client.call(inst_id, "resource_getList")}
    assert set(listed) == {"COUNT", "CTRL", "EN", "MODE", "NAME", "period_ns", "RESULT"}
    assert (listed["MODE"]["parentRscId"], listed["MODE"]["bitWidth"], listed["MODE"]["registerInfo"]) == \
        (CTRL, 2, {"lsbOffset": 1})
    assert listed["NAME"]["type"] == "string"
    assert list(listed["period_ns"]["parameterInfo"]["defaultData"]) == [1000]
    hidden = client.call(inst_id, "resource_getResourceInfo", {"group": "Regs", "name": "PC"})
    assert hidden["rscId"] == PC


def test_count_grows_while_the_simulation_runs(testbed):
    client, inst_id = testbed
    first = read(client, inst_id, COUNT, PC)["data"]
    assert list(first) == [0, 0x1000]
    client.call(1, "simulationTime_run")
    wait_until(lambda: read(client, inst_id, COUNT)["data"][0] > 0, client)
    client.call(1, "simulationTime_stop")
    count, pc = read(client, inst_id, COUNT, PC)["data"]
    assert pc == 0x1000 + 4 * (count % 256)
    ticks = client.call(1, "simulationTime_get")["ticks"]
    # One period of 1000 ns (10^6 ticks of 1 ps) per count; the period that
    # ends where the simulation stopped may not have been counted yet.
    assert ticks // 10 ** 6 - 1 <= count <= ticks // 10 ** 6


def test_written_values_read_back(testbed):
    client, inst_id = testbed
    result = client.call(inst_id, "resource_write",
                         {"rscIds": [CTRL, NAME, MODE], "data": [0x11, 2], "strings": ["renamed"]})
    assert result == {}
    value = read(client, inst_id, CTRL, EN, MODE, NAME)
    assert list(value["data"]) == [0x15, 1, 2]
    assert value["strings"] == ["renamed"]
    assert client.call(inst_id, "resource_write", {"rscIds": [PC], "data": [0]}) == \
        {"error": [PC, 0xE13B]}


def test_a_refused_write_changes_nothing(testbed):
    client, inst_id = testbed
    before = read(client, inst_id, COUNT, CTRL, NAME)
    with pytest.raises(OpalError) as refused:
        client.call(inst_id, "resource_write",
                    {"rscIds": [COUNT, CTRL, NAME, 99], "data": [7, 7], "strings": ["lost"]})
    assert (refused.value.code_name, refused.value.message) == ("E_unknown_resource_id", "Unknown resource id.")
    assert read(client, inst_id, COUNT, CTRL, NAME) == before


# The testbed's TICK event: every 1000th count, PC = 0x1000 + 4 * (count % 256).
TICK_RANGE = (0x1300, 0x13FF)


def tick_pc(count):
    return 0x1000 + 4 * (count % 256)


def test_tick_is_listed_with_its_fields(testbed):
    client, inst_id = testbed
    sources = {info["name"]: info for info in client.call(inst_id, "event_getEventSources")}
    assert [(field["name"], field["type"], field["size"]) for field in sources["TICK"]["fields"]] == \
        [("COUNT", "uint", 4), ("PC", "uint", 8), ("LABEL", "string", 0)]


def test_tick_streams_select_fields_count_and_gate_on_pc(testbed):
    client, inst_id = testbed
    tick = client.call(inst_id, "event_getEventSource", {"name": "TICK"})["evSrcId"]
    received = {"ec_all": [], "ec_counted": [], "ec_gated": []}
    for name, events in received.items():
        client.on_event(name, lambda params, events=events: events.append(params))

    def create(ec_func, **params):
        return client.call(inst_id, "eventStream_create",
                           dict(evSrcId=tick, ecInstId=client.inst_id, ecFunc=ec_func, **params))

    create("ec_all", fields=["COUNT"])
    create("ec_counted", fields=["COUNT"], counter=True, startVal=2 ** 64 - 5,
           counterMode={"overflowReload": True, "overflowTrace": True})
    gated = create("ec_gated", fields=["COUNT", "PC"])
    client.call(inst_id, "eventStream_setTraceRanges",
                {"esId": gated, "aspect": ":pc", "ranges": [TICK_RANGE[0], TICK_RANGE[1], 2 ** 64 - 1]})
    client.call(1, "simulationTime_run")
    wait_until(lambda: len(received["ec_all"]) >= 6, client)
    client.call(1, "simulationTime_stop")
    client.poll(0.2)

    counts = [event["fields"]["COUNT"] for event in received["ec_all"]]
    assert all(set(event["fields"]) == {"COUNT"} for event in received["ec_all"])
    assert counts == [1000 * (i + 1) for i in range(len(counts))]
    counted = [event["fields"]["COUNT"] for event in received["ec_counted"]]
    assert counted == [c for c in counts if c % 5000 == 0]
    gated_counts = [event["fields"]["COUNT"] for event in received["ec_gated"]]
    assert gated_counts == [c for c in counts if TICK_RANGE[0] <= tick_pc(c) <= TICK_RANGE[1]]
    assert all(event["fields"]["PC"] == tick_pc(event["fields"]["COUNT"]) for event in received["ec_gated"])


def test_a_synchronous_stream_holds_the_simulation_and_can_destroy_itself(testbed):
    client, inst_id = testbed
    tick = client.call(inst_id, "event_getEventSource", {"name": "TICK"})["evSrcId"]
    seen = []

    def on_tick(params):
        before = client.call(1, "simulationTime_get")["ticks"]
        time.sleep(0.1)
        seen.append((params["syncEc"], before, client.call(1, "simulationTime_get")["ticks"]))
        if len(seen) == 2:
            client.call(inst_id, "eventStream_destroy", {"esId": params["esId"]})

    client.on_event("ec_TICK", on_tick)
    client.call(inst_id, "eventStream_create", {"evSrcId": tick, "ecInstId": client.inst_id, "syncEc": True})
    client.call(1, "simulationTime_run")
    wait_until(lambda: len(seen) >= 2, client)
    count = client.call(inst_id, "resource_read", {"rscIds": [COUNT]})["data"][0]
    wait_until(lambda: client.call(inst_id, "resource_read", {"rscIds": [COUNT]})["data"][0] > count + 3000, client)
    client.call(1, "simulationTime_stop")
    client.poll(0.2)
    assert len(seen) == 2
    assert all(sync and before == after for sync, before, after in seen)


def create_buffer(client, inst_id, **params):
    """An event buffer on the testbed collecting TICK (COUNT only) and
    instance 1's simulation-time event, both named."""
    infos = [{"sInstId": inst_id, "evSrcName": "TICK", "fields": ["COUNT"]},
             {"sInstId": 1, "evSrcName": "OPAL_SIMULATION_TIME_EVENT"}]
    return client.call(inst_id, "eventBuffer_create", dict(eventStreamInfos=infos, **params))


def test_an_event_buffer_collects_and_flushes(testbed):
    client, inst_id = testbed
    callbacks = []
    client.serve("ebc_default", lambda _client, params, message: callbacks.append((message.target, params)))
    created = create_buffer(client, inst_id, mode="overwrite")
    resolved = [client.call(inst_id, "event_getEventSource", {"name": "TICK"})["evSrcId"],
                client.call(1, "event_getEventSource", {"name": "OPAL_SIMULATION_TIME_EVENT"})["evSrcId"]]
    assert [info["evSrcId"] for info in created["eventStreamInfos"]] == resolved
    assert all("esId" in info for info in created["eventStreamInfos"])
    client.call(1, "simulationTime_run")
    wait_until(lambda: client.call(inst_id, "resource_read", {"rscIds": [COUNT]})["data"][0] > 3000, client)
    client.call(1, "simulationTime_stop")
    client.poll(0.2)
    assert callbacks == []
    client.call(inst_id, "eventBuffer_flush", {"evBufId": created["evBufId"]})
    wait_until(lambda: callbacks, client)
    target, flushed = callbacks[0]
    assert (target, flushed["sInstId"], flushed["evBufId"], flushed["reason"]) == \
        (client.inst_id, inst_id, created["evBufId"], "flush")
    ticks = [event for event in flushed["events"] if event["esInfoId"] == 0]
    times = [event for event in flushed["events"] if event["esInfoId"] == 1]
    assert ticks and all(list(event["fields"]) == ["COUNT"] for event in ticks)
    assert [event["fields"]["COUNT"] for event in ticks][:3] == [1000, 2000, 3000]
    assert times[-1]["fields"]["RUNNING"] in (False, 0)


@pytest.fixture
def two_clients(testbed_program):
    """Two clients of the stopped test program, the testbed's instance id,
    and a TICK stream and an event buffer of the first client."""
    first = testbed_program.client("e2e.first")
    inst_id = [info["instId"] for info in first.list_instances() if info["instName"] == "component.testbed"][0]
    second = testbed_program.client("e2e.second")
    return first, second, inst_id, first.subscribe(inst_id, "TICK"), create_buffer(first, inst_id)["evBufId"]


def test_a_second_client_can_touch_neither_stream_nor_buffer_of_the_first(two_clients):
    first, second, inst_id, es_id, ev_buf_id = two_clients
    refusals = [
        ("eventStream_destroy", {"esId": es_id}, "E_unknown_event_stream_id"),
        ("eventStream_disable", {"esId": es_id}, "E_unknown_event_stream_id"),
        ("eventBuffer_flush", {"evBufId": ev_buf_id}, "E_unknown_event_buffer_id"),
        ("eventBuffer_destroy", {"evBufId": ev_buf_id}, "E_unknown_event_buffer_id"),
        ("eventBuffer_create", {"eventStreamInfos": [{"sInstId": inst_id, "evSrcName": "TICK"}],
                                "ebcInstId": first.inst_id}, "E_unknown_callback_instance_id"),
    ]
    for method, params, code_name in refusals:
        with pytest.raises(OpalError) as refused:
            second.call(inst_id, method, params)
        assert refused.value.code_name == code_name, method
    assert first.call(inst_id, "eventStream_destroy", {"esId": es_id}) is None
    assert first.call(inst_id, "eventBuffer_destroy", {"evBufId": ev_buf_id}) is None


def test_a_clients_streams_and_buffers_go_when_it_disconnects(two_clients):
    first, second, inst_id, es_id, ev_buf_id = two_clients
    tick = second.call(inst_id, "event_getEventSource", {"name": "TICK"})["evSrcId"]

    def took_its_id():
        # Another's stream is as unknown to the second client as none, to
        # read as to change: it has gone once a stream of the second takes
        # its id (ids are given first free).
        made = second.call(inst_id, "eventStream_create",
                           {"evSrcId": tick, "ecInstId": second.inst_id, "minEsId": es_id})
        if made != es_id:
            second.call(inst_id, "eventStream_destroy", {"esId": made})
        return made == es_id
    assert not took_its_id()
    first.close()
    wait_until(took_its_id, second)
    assert create_buffer(second, inst_id)["evBufId"] == ev_buf_id
