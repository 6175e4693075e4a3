"""The test program's trace source ITERATION as an event source through the
Python client: listed with its fields, enumeration and option; streams that
select fields, count and gate on PC; its 16-byte DIGEST as bytes and as
words; the refused synchronous mode; and a debugging scenario with a data
breakpoint, resources and memory."""

import pytest

from opal_program import wait_until
from test_opal_breakpoints import hit_stream, run_states
from test_opal_testbed import testbed, testbed_program  # noqa: F401 (fixtures)
from zrkopal import OpalError

COUNT = 0
RAM = 0
TIMEOUT = 60
ALL_ONES = 2 ** 64 - 1
PC_RANGE = (0x1000, 0x10FF)


def iteration_pc(count):
    return 0x1000 + 4 * (count % 256)


def digest(count):
    return count.to_bytes(8, "little") + (ALL_ONES ^ count).to_bytes(8, "little")


def iteration_stream(client, inst_id, ec_func, callback, **params):
    """A stream of ITERATION to the client whose events go to callback."""
    source = client.call(inst_id, "event_getEventSource", {"name": "ITERATION"})["evSrcId"]
    client.on_event(ec_func, callback)
    return client.call(inst_id, "eventStream_create",
                       dict(evSrcId=source, ecInstId=client.inst_id, ecFunc=ec_func, **params))


def every(n):
    """Counter params that report every nth event."""
    return {"counter": True, "startVal": 2 ** 64 - n, "counterMode": {"overflowReload": True, "overflowTrace": True}}


def run_until(client, condition):
    client.call(1, "simulationTime_run")
    wait_until(condition, client, timeout=TIMEOUT)
    client.call(1, "simulationTime_stop")
    client.poll(0.2)


def test_iteration_is_listed_with_its_fields_enumeration_and_option(testbed):
    client, inst_id = testbed
    listed = {info["name"]: info for info in client.call(inst_id, "event_getEventSources")}
    iteration = listed["ITERATION"]
    assert iteration["description"] == "Every iteration of the testbed's thread."
    assert [(field["name"], field["type"], field["size"]) for field in iteration["fields"]] == \
        [("COUNT", "uint", 4), ("PC", "uint", 8), ("PHASE", "uint", 1), ("DIGEST", "uint", 16)]
    assert iteration["fields"][2]["enums"] == [{"value": 0, "symbol": "EVEN"}, {"value": 1, "symbol": "ODD"}]
    option = iteration["options"]["useByteArray"]
    assert (option["type"], option["optional"], option["defval"]) == ("bool", True, True)


def test_a_stream_selects_counts_and_gates_on_pc(testbed):
    client, inst_id = testbed
    events = []
    es_id = iteration_stream(client, inst_id, "ec_gated", events.append, fields=["COUNT", "PC"], **every(100))
    client.call(inst_id, "eventStream_setTraceRanges",
                {"esId": es_id, "aspect": "PC", "ranges": [PC_RANGE[0], PC_RANGE[1], ALL_ONES]})
    run_until(client, lambda: len(events) >= 3)

    # Counts whose PC is in the range, every hundredth of them.
    counts = [event["fields"]["COUNT"] for event in events]
    passing = [c for c in range(1, counts[-1] + 1) if PC_RANGE[0] <= iteration_pc(c) <= PC_RANGE[1]]
    assert counts == passing[99::100]
    assert all(set(event["fields"]) == {"COUNT", "PC"} for event in events)
    assert all(event["fields"]["PC"] == iteration_pc(event["fields"]["COUNT"]) for event in events)
    times = [event["time"] for event in events]
    assert times == sorted(times) and all(0 < t <= c * 10 ** 6 for t, c in zip(times, counts))


def test_the_digest_is_a_byte_array_or_words(testbed):
    client, inst_id = testbed
    events = []
    es_id = iteration_stream(client, inst_id, "ec_digest", events.append, fields=["COUNT", "DIGEST"], **every(1000))
    run_until(client, lambda: len(events) >= 2)
    assert all(event["fields"]["DIGEST"] == digest(event["fields"]["COUNT"]) for event in events)

    assert client.call(inst_id, "eventStream_setOptions", {"esId": es_id, "options": {"useByteArray": False}}) \
        is None
    events.clear()
    run_until(client, lambda: len(events) >= 2)
    assert all(list(event["fields"]["DIGEST"]) == [event["fields"]["COUNT"], ALL_ONES ^ event["fields"]["COUNT"]]
               for event in events)


def test_synchronous_callbacks_are_refused(testbed):
    client, inst_id = testbed
    with pytest.raises(OpalError) as refused:
        iteration_stream(client, inst_id, "ec_sync", lambda event: None, syncEc=True)
    assert (refused.value.code_name, refused.value.message) == \
        ("E_syncEc_mode_not_supported", "Failed to enable event stream for event 'ITERATION'")


def test_a_debugging_session_with_a_data_breakpoint(testbed):
    client, inst_id = testbed
    seen = []
    iterations = []

    def on_iteration(event):
        iterations.append(event)
        seen.append("iteration")

    def on_hit(event):
        hits.append(event["fields"])
        seen.append("hit")

    iteration_id = iteration_stream(client, inst_id, "ec_iteration", on_iteration, fields=["COUNT"])
    hit_id, hits = hit_stream(client, inst_id, "ec_hit")
    client.on_event("ec_hit", on_hit)  # the hits in the order of all events
    states = run_states(client)
    bpt_id = client.call(inst_id, "breakpoint_set", {"type": "data", "address": 0x100, "spaceId": RAM, "size": 4})

    client.call(1, "simulationTime_run")
    wait_until(lambda: states[-1:] == [False] and hits, client, timeout=TIMEOUT)
    client.poll(0.3)
    assert seen[0] == "iteration" and seen[-1] == "hit" and seen.count("hit") == 1
    count = client.call(inst_id, "resource_read", {"rscIds": [COUNT]})["data"][0]
    word = client.call(inst_id, "memory_read", {"spaceId": RAM, "address": 0x100, "byteWidth": 4, "count": 1})
    assert list(hits[0]["ACCESS_DATA"]) == [count] == list(word["data"])
    assert max(event["fields"]["COUNT"] for event in iterations) == count

    client.call(inst_id, "breakpoint_delete", {"bptId": bpt_id})
    run_until(client, lambda: iterations[-1]["fields"]["COUNT"] > count + 100)
    assert states[-1] is False or states[-1] == 0
    for es_id in (iteration_id, hit_id):
        assert client.call(inst_id, "eventStream_destroy", {"esId": es_id}) is None
