"""Breakpoints on the test program's testbed component through the Python
client: hits of data, code and register breakpoints as events of
OPAL_BREAKPOINT_HIT, the stop after a hit, an action that enables a stream,
and what one client may do to another's breakpoints."""

import pytest

from opal_program import wait_until
from test_opal_testbed import testbed, testbed_program  # noqa: F401 (fixtures)
from zrkopal import OpalError

COUNT = 0
TIMEOUT = 60


def hit_stream(client, inst_id, ec_func, **params):
    """A synchronous stream of the hit source to the client, whose events
    land in the returned list."""
    source = client.call(inst_id, "event_getEventSource", {"name": "OPAL_BREAKPOINT_HIT"})["evSrcId"]
    events = []
    client.on_event(ec_func, lambda event: events.append(event["fields"]))
    es_id = client.call(inst_id, "eventStream_create", dict(evSrcId=source, ecInstId=client.inst_id,
                                                           ecFunc=ec_func, syncEc=True, **params))
    return es_id, events


def run_states(client):
    """The RUNNING values of instance 1's events, as they arrive."""
    states = []
    client.on_event("ec_OPAL_SIMULATION_TIME_EVENT", lambda event: states.append(event["fields"]["RUNNING"]))
    client.subscribe(1, "OPAL_SIMULATION_TIME_EVENT")
    return states


def count(client, inst_id):
    return client.call(inst_id, "resource_read", {"rscIds": [COUNT]})["data"][0]


def test_a_data_breakpoint_stops_the_simulation_at_each_write(testbed):
    client, inst_id = testbed
    _, hits = hit_stream(client, inst_id, "ec_hit")
    states = run_states(client)
    bpt_id = client.call(inst_id, "breakpoint_set", {"type": "data", "address": 0x100, "spaceId": 0, "size": 4})
    assert client.call(inst_id, "breakpoint_getList") == [
        {"bptId": bpt_id, "instId": client.inst_id, "type": "data", "address": 0x100, "spaceId": 0, "size": 4,
         "rwMode": "w"}]
    for run in range(2):
        client.call(1, "simulationTime_run")
        wait_until(lambda: states[-1:] == [False] and len(hits) == run + 1, client, timeout=TIMEOUT)
        client.poll(0.3)
        assert len(hits) == run + 1
        assert not client.call(1, "simulationTime_get")["running"]
        hit = hits[-1]
        assert (hit["BPT_ID"], hit["TYPE"], hit["ACCESS_ADDR"], hit["ACCESS_SIZE"], hit["ACCESS_RW"]) == \
            (bpt_id, "data", 0x100, 4, "w")
        assert list(hit["ACCESS_DATA"]) == [count(client, inst_id)]
    assert hits[1]["ACCESS_DATA"][0] == hits[0]["ACCESS_DATA"][0] + 1


def test_a_dont_stop_code_breakpoint_reports_hits_while_the_simulation_runs(testbed):
    client, inst_id = testbed
    _, hits = hit_stream(client, inst_id, "ec_hit")
    client.call(inst_id, "breakpoint_set", {"type": "code", "address": 0x1000, "spaceId": 0, "dontStop": True})
    client.call(1, "simulationTime_run")
    wait_until(lambda: len(hits) >= 2, client, timeout=TIMEOUT)
    assert client.call(1, "simulationTime_get")["running"]
    client.call(1, "simulationTime_stop")
    assert all(hit["PC"] == 0x1000 and hit["DONTSTOP"] is True for hit in hits)


def test_an_action_enables_a_stream_that_receives_the_hit_that_ran_it(testbed):
    client, inst_id = testbed
    _, first = hit_stream(client, inst_id, "ec_first")
    second_id, second = hit_stream(client, inst_id, "ec_second", disable=True)
    client.call(inst_id, "breakpoint_set",
                {"type": "register", "rscId": COUNT, "action": {"action": "eventStream_enable", "esId": second_id}})
    client.call(1, "simulationTime_run")
    wait_until(lambda: len(first) == 1 and len(second) == 1, client, timeout=TIMEOUT)
    assert first == second
    assert (first[0]["TYPE"], first[0]["RESOURCE_ID"], first[0]["ACCESS_RW"]) == ("register", COUNT, "w")


def test_interception_from_a_client_is_refused(testbed):
    client, inst_id = testbed
    with pytest.raises(OpalError) as refused:
        client.call(inst_id, "breakpoint_set", {"type": "code", "address": 0x1000, "spaceId": 0,
                                                "interceptionParams": {"interception": True, "callback": 0x401000,
                                                                       "userData": 0}})
    assert (refused.value.code_name, refused.value.message) == \
        ("E_error_setting_breakpoint", "Intercept feature is not supported for out-of-process request")
    assert client.call(inst_id, "breakpoint_getList") == []


def test_a_clients_breakpoints_are_its_own_and_go_with_it(testbed_program):
    first = testbed_program.client("e2e.first")
    inst_id = [info["instId"] for info in first.list_instances() if info["instName"] == "component.testbed"][0]
    second = testbed_program.client("e2e.second")
    mine = first.call(inst_id, "breakpoint_set", {"type": "register", "rscId": COUNT})
    theirs = second.call(inst_id, "breakpoint_set", {"type": "code", "address": 0x1004, "spaceId": 0})
    with pytest.raises(OpalError) as refused:
        second.call(inst_id, "breakpoint_delete", {"bptId": mine})
    assert (refused.value.code_name, refused.value.message) == ("E_unknown_breakpoint_id", "Unknown breakpoint id")
    assert [info["bptId"] for info in second.call(inst_id, "breakpoint_getList")] == [mine, theirs]
    first.close()
    wait_until(lambda: [info["bptId"] for info in second.call(inst_id, "breakpoint_getList")] == [theirs],
               second, timeout=TIMEOUT)


def test_the_breakpoints_of_one_connection_are_bounded_and_go_with_it(testbed_program):
    # The README's bound: a connection keeps at most 64 MiB, a breakpoint
    # counting at least the request that set it, here 1 MiB each.
    budget, request_bytes = 64 << 20, 1 << 20
    first = testbed_program.client("e2e.many")
    inst_id = next(info["instId"] for info in first.list_instances() if info["instName"] == "component.testbed")
    params = {"type": "data", "address": 0x100, "spaceId": 0, "size": 4, "pad": "p" * request_bytes}
    set_ids = []
    with pytest.raises(OpalError) as refused:
        while len(set_ids) <= budget // request_bytes:
            set_ids.append(first.call(inst_id, "breakpoint_set", params))
    assert (refused.value.code_name, refused.value.message) == (
        "E_error_setting_breakpoint", f"breakpoint: a connection keeps at most {budget} bytes")
    assert budget // (2 * request_bytes) < len(set_ids) < budget // request_bytes
    # Another connection has a bound of its own, and sees the first one's
    # breakpoints go with it.
    second = testbed_program.client("e2e.other")
    mine = second.call(inst_id, "breakpoint_set", params)
    first.close()
    wait_until(lambda: len(second.call(inst_id, "breakpoint_getList")) == 1, second, timeout=TIMEOUT)
    assert second.call(inst_id, "breakpoint_getList")[0]["bptId"] == mine
