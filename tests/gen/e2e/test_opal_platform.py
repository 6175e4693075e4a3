"""The platform through the Python client: a bus bridge's statistics read and
cleared, and a run to its end while a client stays connected."""

from opal_program import start_opal  # noqa: F401 - start_opal is a fixture
from progress import ended
from zrkopal import OpalError

TIMEOUT = 60
STATISTICS_COUNT = 29


def statistics_of_a_bridge(client):
    """A bus bridge's instance id and its "Statistics" group."""
    for info in client.list_instances():
        if not info["instName"].startswith("component."):
            continue
        try:
            groups = client.call(info["instId"], "resource_getListOfResourceGroups")
        except OpalError:  # an instance without the resource add-on
            continue
        for group in groups:
            if group["name"] == "Statistics":
                return info["instId"], group
    raise AssertionError("no instance has a Statistics group")


def test_a_bridges_statistics_and_a_run_to_its_end(start_opal):
    opal = start_opal("--debug-start-stopped", "--run-time", "0.001")
    client = opal.client("e2e.platform")

    bridge, statistics = statistics_of_a_bridge(client)
    assert len(statistics["resourceList"]) == STATISTICS_COUNT
    counter = statistics["resourceList"][0]
    assert client.call(bridge, "resource_write", {"rscIds": [counter], "data": [0]}) == {}
    assert list(client.call(bridge, "resource_read", {"rscIds": [counter]})["data"]) == [0]

    client.call(1, "simulationTime_run")
    assert ended(opal.process, within=TIMEOUT) == 0
