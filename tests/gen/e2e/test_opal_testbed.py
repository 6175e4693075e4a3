"""The add-ons of the test program's testbed component through the Python
client: its resources listed, read while the simulation runs, written and
read back, and a refused write that changes nothing."""

import os

import pytest

from opal_program import OpalProgram, wait_until
from zrkopal import OpalError

COUNT, CTRL, EN, MODE, NAME, PC, PERIOD = range(7)


@pytest.fixture
def testbed():
    """The stopped test program, a client and the testbed's instance id."""
    path = os.environ.get("ZRK_OPAL_TESTBED")
    if not path or not os.access(path, os.X_OK):
        pytest.fail("ZRK_OPAL_TESTBED does not name the built test program")
    opal = OpalProgram(path, "--debug-start-stopped")
    try:
        client = opal.client("e2e.testbed")
        found = [info["instId"] for info in client.list_instances() if info["instName"] == "component.testbed"]
        assert len(found) == 1
        yield client, found[0]
    finally:
        opal.stop()


def read(client, inst_id, *rsc_ids):
    return client.call(inst_id, "resource_read", {"rscIds": list(rsc_ids)})


def test_groups_and_resources_are_listed_without_the_hidden_one(testbed):
    client, inst_id = testbed
    groups = client.call(inst_id, "resource_getListOfResourceGroups")
    assert [(group["name"], list(group["resourceList"])) for group in groups] == \
        [("Regs", [COUNT, CTRL, EN, MODE, NAME]), ("Params", [PERIOD])]
    listed = {info["name"]: info for info in client.call(inst_id, "resource_getList")}
    assert set(listed) == {"COUNT", "CTRL", "EN", "MODE", "NAME", "period_ns"}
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
