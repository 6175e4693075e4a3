"""What the Opal debug server refuses from a peer, and how a run ends for its
clients."""

import os
import resource
import socket
import struct
import time

import pytest

from opal_program import start_opal, wait_until  # noqa: F401 - start_opal is a fixture
from progress import cpu_seconds, ended, let_pass
from zrkopal import OpalError, Request
from zrkopal.connection import ConnectionClosed

NOT_REGISTERED = ("Calling instance has no instId yet. instanceRegistry_registerInstance() must be called "
                  "before calling Opal functions.")
CLOSING = r"^Opal debug server: closing connection from 127\.0\.0\.1:(\d+): "


def refusal(call):
    """(code name, message) of the error that call() raises."""
    with pytest.raises(OpalError) as raised:
        call()
    return raised.value.code_name, raised.value.message


@pytest.mark.parametrize("words", [
    [0x1234],  # no message header
    [0xE020000000000003, 0, 0],  # a request shorter than 4 words
    [0xE220000000000004, 0, 0, 0],  # a response shorter than 5 words
    [0xE020000000800001],  # longer than 8 Mi words
], ids=["no header", "short request", "short response", "oversized"])
def test_a_bad_header_closes_the_connection_and_says_why(start_opal, words):
    opal = start_opal("--debug-start-stopped")
    peer = socket.create_connection((opal.host, opal.port), timeout=30)
    peer.sendall(struct.pack(f"<{len(words)}Q", *words))
    assert peer.recv(1) == b""
    assert int(opal.wait_for_line(CLOSING).group(1)) == peer.getsockname()[1]
    peer.close()
    # The server serves others on.
    assert opal.client().call(0, "instance_ping", {"payload": 3}) == 3


def test_calls_that_a_peer_may_not_make_are_refused(start_opal):
    opal = start_opal("--debug-start-stopped")
    owner, other = opal.client("e2e.owner"), opal.client("e2e.other")
    stream = owner.subscribe(0, "OPAL_INSTANCE_REGISTRY_CHANGED")

    forged = Request(owner.inst_id << 32 | 77, 0, "instance_ping", {})
    assert refusal(lambda: other.wait_result(other.send_request(forged))) == ("E_not_connected", NOT_REGISTERED)
    assert refusal(lambda: other.call(0xDEAD, "instance_ping"))[0] == "E_unknown_instance_id"
    assert refusal(lambda: other.call(0, "eventStream_destroy", {"esId": stream}))[0] == \
        "E_unknown_event_stream_id"
    assert refusal(lambda: other.call(owner.inst_id, "instance_getCppInterfaceOpalInstance")) == \
        ("E_function_not_supported_by_instance", "instance does not support this function")
    assert refusal(lambda: other.call(0, "instance_getCppInterfaceOpalInstance")) == \
        ("E_function_not_supported_by_instance", "instance does not support this function")
    assert refusal(lambda: other.call(0, "eventStream_create", {"evSrcId": 0, "ecInstId": owner.inst_id}))[0] == \
        "E_unknown_callback_instance_id"
    assert refusal(lambda: other.call(0, "instanceRegistry_unregisterInstance", {"aInstId": owner.inst_id}))[0] == \
        "E_unknown_instance_id"

    # Nor as a notification, which carries no caller and gets no answer.
    other.notify(0, "eventStream_destroy", {"esId": stream})
    # The owner's stream stands: it still reports a newcomer.
    changes = []
    owner.on_event("ec_OPAL_INSTANCE_REGISTRY_CHANGED", lambda params: changes.append(params["esId"]))
    opal.client("e2e.newcomer")
    wait_until(lambda: changes, owner)
    assert changes == [stream]


def test_an_unregistered_peer_may_only_register(start_opal):
    opal = start_opal("--debug-start-stopped")
    stranger = opal.client(register=False)
    assert refusal(lambda: stranger.call(0, "instance_ping")) == ("E_not_connected", NOT_REGISTERED)
    stranger.register("e2e.late")
    assert stranger.call(0, "instance_ping", {"payload": "now"}) == "now"


def test_the_end_of_a_run_sends_shutdown_leave(start_opal):
    opal = start_opal("--debug-start-stopped", "--run-time", "0.001")
    client = opal.client()
    left = []
    client.on_event("ec_OPAL_SHUTDOWN_LEAVE", left.append)
    stream = client.subscribe(0, "OPAL_SHUTDOWN_LEAVE")
    client.call(1, "simulationTime_run")
    with pytest.raises(ConnectionClosed):
        wait_until(lambda: False, client)
    assert [event["esId"] for event in left] == [stream]
    assert left[0]["fields"] == {} and left[0]["sInstId"] == 0
    assert ended(opal.process, within=30) == 0


def closed_by_server(peer):
    """Whether the server closed the connection (a reset when it had not read all)."""
    try:
        return peer.recv(1) == b""
    except ConnectionResetError:
        return True


def test_stalled_connections_do_not_lock_debuggers_out_nor_flood_the_console(start_opal):
    opal = start_opal("--debug-start-stopped")
    # As many connections as the server takes, a quarter of them with half a
    # header, the others silent; then as many again.
    stalled = []
    for n in range(2 * 64):
        if n == 64:
            # The half headers are read before more come: one whose bytes
            # wait unread may be a registration on its way, and is spared.
            let_pass(opal.process.pid, 0.5)
        peer = socket.create_connection((opal.host, opal.port), timeout=30)
        if n % 4 == 1:
            peer.sendall(struct.pack("<I", 0x00000004))
        stalled.append(peer)
    # A debugger still gets in, and is served.
    assert opal.client("e2e.debugger").call(0, "instance_ping", {"payload": 5}) == 5
    # The first 64, silent or with half a header, made room for the second
    # 64 (and the debugger), the oldest first, with one line for all of them.
    for peer in stalled[:64]:
        assert closed_by_server(peer)
    opal.wait_for_line(r"^Opal debug server: closing connection from 127\.0\.0\.1:\d+: the oldest connection not "
                       r"registered, closed to make room for a new one$")
    with pytest.raises(AssertionError):
        opal.wait_for_line("make room", timeout=2)
    for peer in stalled:
        peer.close()


def test_a_message_that_stops_arriving_is_closed_after_ten_seconds(start_opal):
    opal = start_opal("--debug-start-stopped")
    peer = socket.create_connection((opal.host, opal.port), timeout=30)
    opal.client("e2e.debugger")
    peer.sendall(struct.pack("<I", 0x00000004))
    started = time.monotonic()
    found = opal.wait_for_line(CLOSING + "no byte of its message for 10 s$", timeout=30)
    assert 9 <= time.monotonic() - started
    assert int(found.group(1)) == peer.getsockname()[1]
    assert peer.recv(1) == b""
    peer.close()


def lowest_free_descriptor(pid):
    taken = {int(name) for name in os.listdir(f"/proc/{pid}/fd")}
    return next(n for n in range(len(taken) + 1) if n not in taken)


def test_out_of_descriptors_the_server_rests_and_warns_once(start_opal):
    opal = start_opal("--debug-start-stopped")
    pid = opal.process.pid
    soft, hard = resource.prlimit(pid, resource.RLIMIT_NOFILE)
    idle = cpu_seconds(pid)
    let_pass(pid, 1)
    idle = cpu_seconds(pid) - idle
    # Every descriptor number below the limit is taken.
    resource.prlimit(pid, resource.RLIMIT_NOFILE, (lowest_free_descriptor(pid), hard))
    waiting = socket.create_connection((opal.host, opal.port), timeout=30)
    busy = cpu_seconds(pid)
    let_pass(pid, 1)
    busy = cpu_seconds(pid) - busy
    resource.prlimit(pid, resource.RLIMIT_NOFILE, (soft, hard))
    assert busy < idle + 0.1, "the server spins"
    opal.wait_for_line(r"^Opal debug server: cannot accept a connection: Too many open files; "
                       r"new connections wait until a descriptor is free$")
    # The waiting connection is taken once a descriptor is free.
    waiting.sendall(struct.pack("<Q", 0x1234))
    assert int(opal.wait_for_line(CLOSING).group(1)) == waiting.getsockname()[1]
    waiting.close()
    assert opal.client().call(0, "instance_ping", {"payload": 1}) == 1
    assert sum("cannot accept" in line for line in opal.output) == 1
