"""The Opal debug server through the Python client: listing, pings, function
descriptions, simulation time and registry events, and the command line with
the bad input it refuses."""

import math
import os
import socket
import sys

import pytest

from board_program import start_board  # noqa: F401 - a fixture
from opal_program import ROOT, start_opal, wait_until  # noqa: F401 - start_opal is a fixture
from progress import run_to_end
from zrkopal import OpalError, S64, U64Array, encode

PAYLOADS = [
    None, True, False, 0, 5, (1 << 60) - 1, 1 << 60, (1 << 64) - 1, -1, -(1 << 60) - 1, -(1 << 63),
    S64(1 << 62), 1.5, -0.0, math.inf, "", "instId", "a text of more than seven characters", "\u00e9t\u00e9",
    "\udcff\udcfe bytes that are no UTF-8", b"", bytes(range(20)), U64Array([]), U64Array([1, (1 << 64) - 1]),
    [], [1, [2, [3, None]], {"b": "x", "a": b"\x01"}], {"z": 1, "a": [U64Array([7])], "m": {}},
]


def test_list_names_instances_0_and_1_and_the_client(start_opal):
    opal = start_opal("--debug-start-stopped")
    assert opal.host == "127.0.0.1"
    client = opal.client("e2e.lister")
    listed = {info["instId"]: info for info in client.list_instances()}
    assert {0, 1, client.inst_id} <= set(listed)
    assert listed[1]["instName"] == "framework.SimulationTime"
    assert listed[client.inst_id]["instName"] == "e2e.lister"
    for inst_id, info in listed.items():
        assert info["properties"]["instId"] == inst_id
        assert info["properties"]["instName"] == info["instName"]
    assert listed[client.inst_id]["properties"]["pid"] == os.getpid()


def test_ping_returns_every_kind_of_value_unchanged(start_opal):
    client = start_opal("--debug-start-stopped").client()
    for payload in PAYLOADS:
        for target in (0, 1):
            answer = client.call(target, "instance_ping", {"payload": payload})
            assert encode(answer) == encode(payload), (target, payload, answer)
    assert client.call(0, "instance_ping") is None


def test_ping2_chains_between_the_client_and_instance_0(start_opal):
    client = start_opal("--debug-start-stopped").client()
    # Instance 0 pings the client, which pings instance 0 while instance 0
    # waits for its answer, which pings the client once more.
    result = client.call(0, "instance_ping2", {"recursive": 3, "payload": [b"x", -7], "seqNr": 9})
    assert result == {"payload": [b"x", -7], "seqNr": 9, "recursive": 3, "numCallsOk": 3}
    result = client.call(0, "instance_ping2", {"recursive": 1, "nCalls": 5})
    assert result == {"recursive": 1, "numCallsOk": 5}
    for params, text in [({"recursive": 17}, "recursive must not exceed 16"),
                         ({"recursive": 1, "nCalls": 100001}, "nCalls must not exceed 100000")]:
        try:
            client.call(0, "instance_ping2", params)
            raise AssertionError(f"{params} was not refused")
        except OpalError as error:
            assert (error.code_name, error.message) == ("E_unsupported_argument_value", text)


def test_function_descriptions_and_support(start_opal):
    client = start_opal("--debug-start-stopped").client()
    described = client.call(1, "instance_getFunctionInfo", {"prefix": "simulationTime_"})
    assert set(described) == {"simulationTime_get", "simulationTime_run", "simulationTime_stop"}
    assert all("description" in info for info in described.values())
    supports = [({"name": "instance_ping", "args": ["payload"]}, True),
                ({"name": "instance_ping", "args": ["nothing"]}, False),
                ({"name": "instanceRegistry_getList"}, True),
                ({"name": "no_such_function"}, False)]
    for function, expected in supports:
        assert client.call(0, "instance_checkFunctionSupport", {"functions": [function]}) is expected, function


def test_simulation_time_stops_and_runs_with_events(start_opal):
    client = start_opal("--debug-start-stopped").client()
    assert client.call(1, "simulationTime_get") == {"ticks": 0, "tickHz": 10 ** 12, "running": False}
    events = []
    client.on_event("ec_OPAL_SIMULATION_TIME_EVENT", events.append)
    client.subscribe(1, "OPAL_SIMULATION_TIME_EVENT")

    assert client.call(1, "simulationTime_run") is None
    wait_until(lambda: events, client)
    assert events[0]["fields"] == {"RUNNING": True}
    assert events[0]["sInstId"] == 1
    assert client.call(1, "simulationTime_get")["running"] is True
    # On a loaded host the simulation may not have stepped yet.
    wait_until(lambda: client.call(1, "simulationTime_get")["ticks"] > 0, client)

    assert client.call(1, "simulationTime_stop") is None
    wait_until(lambda: len(events) == 2, client)
    assert events[1]["fields"] == {"RUNNING": False}
    now = client.call(1, "simulationTime_get")
    assert now["running"] is False and now["ticks"] > 0 and events[1]["time"] == now["ticks"]


def test_registry_changes_reach_a_subscriber(start_opal):
    opal = start_opal("--debug-start-stopped")
    watcher = opal.client("e2e.watcher")
    changes = []
    watcher.on_event("ec_OPAL_INSTANCE_REGISTRY_CHANGED", lambda params: changes.append(params["fields"]))
    watcher.subscribe(0, "OPAL_INSTANCE_REGISTRY_CHANGED")

    visitor = opal.client("e2e.visitor")
    wait_until(lambda: changes, watcher)
    assert changes == [{"EVENT": "added", "INST_ID": visitor.inst_id, "INST_NAME": "e2e.visitor"}]
    visitor.close()
    wait_until(lambda: len(changes) == 2, watcher)
    assert changes[1] == {"EVENT": "removed", "INST_ID": visitor.inst_id, "INST_NAME": "e2e.visitor"}


def test_the_program_goes_on_when_a_client_leaves_without_answering(start_opal):
    opal = start_opal()
    leaver = opal.client("e2e.leaver")
    leaver.send_call(0, "instance_ping2", {"recursive": 1})
    # Instance 0 now waits for the leaver's answer to its ping, which never comes.
    assert leaver.connection.receive(timeout=30) is not None
    leaver.close()
    other = opal.client("e2e.other")
    assert other.call(0, "instance_ping", {"payload": 1}) == 1
    first = other.call(1, "simulationTime_get")["ticks"]
    wait_until(lambda: other.call(1, "simulationTime_get")["ticks"] > first, other)


def test_a_wait_ends_when_its_caller_gives_up_and_takes_an_answer_that_comes(start_opal):
    opal = start_opal("--debug-start-stopped")
    asker, silent = opal.client("e2e.asker"), opal.client("e2e.silent")
    asker.timeout = 60.0  # far past what the looks take
    looks = []

    def give_up():
        looks.append(asker.clock())
        return "gave up" if len(looks) == 3 else None

    # The silent client reads nothing: only the looks end the wait.
    with pytest.raises(TimeoutError, match="^gave up$"):
        asker.wait_result(asker.send_call(silent.inst_id, "instance_ping", {"payload": 1}), give_up=give_up)
    assert looks[-1] - looks[0] < 10.0
    assert asker.wait_result(asker.send_call(0, "instance_ping", {"payload": 7}), give_up=lambda: None) == 7


def test_a_target_is_an_instance_id_or_name(start_opal):
    client = start_opal("--debug-start-stopped").client()
    assert client.call("framework.SimulationTime", "instance_ping", {"payload": 3}) == 3
    assert client.call("framework.SimulationTime", "instance_getProperties")["instId"] == 1
    with pytest.raises(OpalError) as refused:
        client.call("framework.SimulationTim", "instance_ping")
    assert str(refused.value) == "E_unknown_instance_name: no instance named 'framework.SimulationTim'"


def zrkopal(*args):
    """The command line's status, output and errors."""
    env = dict(os.environ, PYTHONPATH=os.path.join(ROOT, "tools"))
    result = run_to_end([sys.executable, "-m", "zrkopal", *args], capture_output=True, text=True, env=env,
                            within=120, check=False)
    return result.returncode, result.stdout, result.stderr


def unused_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


HELP = " (see python3 -m zrkopal --help)"


def test_the_command_line_refuses_bad_input_in_one_line(start_board):
    board = start_board()
    server = str(board.port)
    terminal = board.terminal_ports["telnetterminal0"]
    refused = unused_port()
    cases = [
        (["--port", "70000", "list"], "argument --port: '70000' is no port (1 to 65535)" + HELP),
        (["--port", "0", "list"], "argument --port: '0' is no port (1 to 65535)" + HELP),
        (["--port", server, "ping", "--count", "-5"], "argument --count: '-5' is no count (1 to 1000000000)" + HELP),
        (["--port", server, "ping", "--count", "many"],
         "argument --count: 'many' is no count (1 to 1000000000)" + HELP),
        (["--port", server, "call", "1", "instance_ping", "{payload: 1}"],
         "argument PARAMS: not JSON: Expecting property name enclosed in double quotes: line 1 column 2 (char 1)"
         + HELP),
        (["--port", server, "call", "1", "instance_ping", "[1]"], "argument PARAMS: not a JSON object" + HELP),
        (["--port", server, "call", "0", "event_getEventSource", "{}"],
         "E_missing_mandatory_argument: Missing mandatory argument. (argument 'name')"),
        (["--port", server, "call", "\x1b]0;title\x07", "instance_ping"],
         "E_unknown_instance_name: no instance named '\\x1b]0;title\\x07'"),
        (["--port", str(refused), "list"], f"cannot connect to 127.0.0.1:{refused}: Connection refused"),
        (["--port", str(terminal), "list"], f"127.0.0.1:{terminal} is not an Opal debug server"),
    ]
    for args, line in cases:
        assert zrkopal(*args) == (1, "", f"error: {line}\n"), args
    # With every place of the server taken, a new client is closed at once.
    for n in range(64):
        board.client(f"e2e.occupant{n}")
    assert zrkopal("--port", server, "list") == (
        1, "", f"error: 127.0.0.1:{server} closed the connection without answering "
        "(a debug server that is full does so)\n")


def test_the_command_line_lists_calls_and_pings(start_opal):
    opal = start_opal("--debug-start-stopped")

    def zrkopal_at_opal(*args):
        return zrkopal("--port", str(opal.port), *args)

    status, out, _ = zrkopal_at_opal("list")
    assert status == 0
    assert any(line.split()[:2] == ["1", "framework.SimulationTime"] for line in out.splitlines()), out
    assert any(line.split()[1] == "zrkopal" for line in out.splitlines()), out
    assert zrkopal_at_opal("call", "1", "simulationTime_get")[:2] == (
        0, '{"ticks": 0, "tickHz": 1000000000000, "running": false}\n')
    pinged = zrkopal_at_opal("call", "framework.SimulationTime", "instance_ping", '{"payload": [1, "a"]}')
    assert pinged[1] == '[1, "a"]\n'
    status, _, err = zrkopal_at_opal("call", "1", "no_such_function")
    assert status == 1 and err.startswith("error: E_function_not_supported_by_instance: ")
    status, out, _ = zrkopal_at_opal("ping", "--count", "2000")
    assert status == 0 and "2000 pings to instance 0" in out and "requests per second" in out
