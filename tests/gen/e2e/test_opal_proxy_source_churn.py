"""A proxy event source leaves nothing behind once unregistered, tried with
real sockets on cpu0 (served by the processor-model library) and on the UVO
DMA controller (served by the program): registered and unregistered over
and over, the program's resident memory stays where it was, and an id is
never given twice. In a file of its own: its cycles are its time."""

import pytest

from board_program import CPU0, start_board  # noqa: F401 - start_board is a fixture
from opal_program import resident_bytes
from test_opal_event_holdings import DMAC, refused
from zrkopal import OpalError

MiB = 1 << 20
# The requests one delivering thread nests (each registration waits there
# for its target's answer) stay well below the router's depth.
PROXIES_IN_FLIGHT = 16
# A source's record, name and ids left behind take more than 40 bytes: so
# many cycles would leave more than the slack.
PROXY_CYCLES = 100_000
LEFT_BY_PROXY_CHURN = 4 * MiB  # allocator and message buffers


def proxiable_sources(client, host):
    """(name, instId) of up to PROXIES_IN_FLIGHT sources of other instances
    whose names host has no source of."""
    own = {source["name"] for source in client.call(host, "event_getEventSources")}
    offered = {}
    for info in client.call(0, "instanceRegistry_getList"):
        if info["instId"] in (host, client.inst_id):
            continue
        try:
            listed = client.call(info["instId"], "event_getEventSources")
        except OpalError as error:  # an instance without event sources
            assert error.code_name == "E_function_not_supported_by_instance", error
            continue
        for source in listed:
            if source["name"] not in own:
                offered.setdefault(source["name"], info["instId"])
    return sorted(offered.items())[:PROXIES_IN_FLIGHT]


def churn_proxies(client, host, sources, cycles):
    """Registers the sources as proxies on host and unregisters them, in
    rounds, until each of the cycles did both."""
    for _ in range(0, cycles, len(sources)):
        for method in ("event_registerProxyEventSource", "event_unregisterProxyEventSource"):
            sent = [client.send_call(host, method, {"name": name, "targetInstId": target})
                    for name, target in sources]
            for request_id in sent:
                client.wait_result(request_id)


@pytest.mark.parametrize("host_name", [CPU0, DMAC])
def test_unregistered_proxy_sources_leave_nothing_behind(start_board, host_name):
    board = start_board()
    client = board.client("e2e.churn")
    host = client.resolve(host_name)
    sources = proxiable_sources(client, host)
    assert len(sources) >= 4, sources
    churn_proxies(client, host, sources, 1000)
    base = resident_bytes(board.process.pid)
    churn_proxies(client, host, sources, PROXY_CYCLES)
    grown = resident_bytes(board.process.pid) - base
    assert grown < LEFT_BY_PROXY_CHURN, f"{grown / MiB:.1f} MiB above the base after {PROXY_CYCLES} cycles"
    # A source registered again takes an id never given before; a stream of
    # an unregistered one is refused.
    name, target = sources[0]
    client.call(host, "event_registerProxyEventSource", {"name": name, "targetInstId": target})
    fresh = client.call(host, "event_getEventSource", {"name": name})["evSrcId"]
    assert fresh >= PROXY_CYCLES, fresh
    client.call(host, "event_unregisterProxyEventSource", {"name": name})
    refusal = refused(lambda: client.call(host, "eventStream_create",
                                          {"evSrcId": fresh, "ecInstId": client.inst_id}))
    assert (refusal.code_name, refusal.message) == ("E_unknown_event_source_id", "Unknown event source id")
