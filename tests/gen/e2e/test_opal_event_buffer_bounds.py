"""Event buffers of several debuggers over real sockets, on the test
program's TICK events made long by a long testbed name: what the buffers of
all connections may hold together bounds the program's resident memory, a
buffer past the bound is refused with what is left, buffers made before stay,
a destroyed buffer's share comes back, and a flushed "overwrite" buffer hands
the newest records that fit in its size."""

import re

import pytest

from opal_program import resident_bytes, wait_until
from progress import wait_within
from test_opal_testbed import COUNT, NAME, testbed_program  # noqa: F401 (fixtures)
from zrkopal import OpalError
from zrkopal.wordjson import encode

MIB = 1 << 20
# Four buffers of one connection, with room left for their streams.
BUFFER_SIZE = 16 * MIB - 64 * 1024
PER_CONNECTION = 64 * MIB
OVER_ALL = 256 * MIB
SLACK = 64 * MIB
# A name of 8000 characters makes each TICK record about 8 KB.
LABEL = "z" * 8000
TICKS_PER_COUNT = 1000


def create_buffer(client, inst_id, size=BUFFER_SIZE):
    return client.call(inst_id, "eventBuffer_create", {
        "eventStreamInfos": [{"sInstId": inst_id, "evSrcName": "TICK", "fields": ["LABEL"]}],
        "mode": "overwrite", "bufferSize": size})["evBufId"]


def refusal(client, inst_id, size=BUFFER_SIZE):
    with pytest.raises(OpalError) as refused:
        create_buffer(client, inst_id, size)
    return refused.value.code_name, refused.value.message


def test_the_buffers_of_all_debuggers_hold_resident_memory_within_their_bound(testbed_program):
    opal = testbed_program
    first = opal.client("e2e.buffers")
    inst_id = next(info["instId"] for info in first.call(0, "instanceRegistry_getList")
                   if info["instName"] == "component.testbed")
    first.call(inst_id, "resource_write", {"rscIds": [NAME], "data": [], "strings": [LABEL]})
    clients = [first] + [opal.client(f"e2e.buffers{index}") for index in range(1, 6)]
    # Four connections take 64 MiB each: all that all connections may hold.
    for client in clients[:4]:
        for _ in range(PER_CONNECTION // BUFFER_SIZE):
            create_buffer(client, inst_id)
    over_all = re.compile(rf"^bufferSize must not exceed (\d+): all connections keep at most {OVER_ALL} bytes$")

    def refused_over_all(client):
        code, message = refusal(client, inst_id)
        left = over_all.match(message)
        return code == "E_unsupported_argument_value" and left and int(left.group(1)) < BUFFER_SIZE

    for client in clients[4:]:
        assert refused_over_all(client)
    # A destroyed buffer's share comes back: the fifth takes it.
    first.call(inst_id, "eventBuffer_destroy", {"evBufId": 0})
    create_buffer(clients[4], inst_id)
    assert refused_over_all(clients[5])

    # Every buffer fills: each sees every TICK, and half again as many as
    # one buffer holds pass.
    base = resident_bytes(opal.process.pid)
    ticks = BUFFER_SIZE // 8 // len(encode({"fields": {"LABEL": LABEL}, "time": 0, "esInfoId": 0}))
    most = base
    first.call(1, "simulationTime_run")

    def peak():
        nonlocal most
        most = max(most, resident_bytes(opal.process.pid))
    wait_within(lambda: first.call(inst_id, "resource_read", {"rscIds": [COUNT]})["data"][0] >=
                3 * ticks * TICKS_PER_COUNT // 2, opal.process.pid, "the testbed did not tick in time", within=60,
                step=peak, look_every=0.2)
    first.call(1, "simulationTime_stop")
    most = max(most, resident_bytes(opal.process.pid))
    assert most - base <= OVER_ALL + SLACK, f"{(most - base) // MIB} MiB above the base of {base // MIB} MiB"

    # Buffers made before stay, and a flushed one hands the newest records
    # that fit in its size, oldest first.
    flushed = []
    first.serve("ebc_default", lambda _client, params, message: flushed.append(params))
    first.call(inst_id, "eventBuffer_flush", {"evBufId": 1})
    wait_until(lambda: flushed, first, timeout=60)
    events = flushed[0]["events"]
    sizes = [len(encode(event)) for event in events]
    assert sum(sizes) <= BUFFER_SIZE // 8 < sum(sizes) + max(sizes)
    times = [event["time"] for event in events]
    assert times == sorted(times)
