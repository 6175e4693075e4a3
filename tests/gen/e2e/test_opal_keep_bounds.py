"""What a debugger makes the program keep on its behalf, tried over real
sockets on cpu0 and on the DMA controller, with the program's resident memory
measured: proxy functions within their connection's budget and gone with
their connection, requests a debugger owes within their bound, and filled
event buffers given back once their connection has closed. Expected figures
are the README's bounds: what a connection keeps 64 MiB, names of proxy
functions at most 1024 bytes, 16384 requests owed by one connection, memory
back within 32 MiB once a debugger has gone."""

import random
import time

import pytest

from board_program import BOARD, CPU0, start_board  # noqa: F401 - start_board is a fixture
from hostile_debugger import HostileDebugger, request_template
from opal_program import resident_bytes
from progress import let_pass, wait_on_progress
from test_opal_costs import peak_growth
from test_opal_server_bounds import DMAC, DMAC_BASE, DMAC_WORDS, PeakResident, base_resident, settled_resident
from zrkopal import ErrorResponse, OpalError, Request, decode, encode
from zrkopal.errors import code_name

MiB = 1 << 20
PER_CONNECTION = 64 * MiB
NAME_BOUND = 1024
OWED_BOUND = 16384
GIVEN_BACK = 32 * MiB
KEPT_BLOCKS = 64 * MiB  # the large blocks of messages the allocator keeps a few seconds for reuse
FILLING_READS = 16 * MiB // (16 * DMAC_WORDS) * 3 // 2
# The bounds as they add up: output and input 256 MiB over all connections,
# what connections keep another 256 MiB, the spare blocks 64 MiB in the
# program and as many in the processor-model library, the request the
# simulation thread serves at most 64 MiB.
BOUNDS_ADDED_UP = 256 * MiB + 256 * MiB + 2 * 64 * MiB + 64 * MiB
# Four connections keep 7 registrations of 8 MiB each, within their 64 MiB,
# and four read nothing of 7 answers of 8 MiB each, within their unsent
# 64 MiB and together within the 256 MiB of output.
FILLERS = 4
FILLER_MESSAGES = 7
# A description of 2 MiB: the budget holds at most 32 such proxy functions.
DESCRIPTION = "d" * (2 * MiB)


def instance_of(client, name):
    return next(info["instId"] for info in client.call(0, "instanceRegistry_getList", {"prefix": name})
                if info["instName"] == name)


def measured(start_board, name, target, **keywords):
    """A board, its resident size with a debugger served, and a debugger
    with the target's instId."""
    board = start_board(**keywords)
    base = base_resident(board)
    client = board.client(name)
    return board, base, client, instance_of(client, target)


def offering(client, description):
    """Serves instance_getFunctionInfo for any name asked with description."""
    def describe(_client, params, _message):
        return {params["prefix"]: {"description": description, "args": {}, "retval": {"type": "Null"}}}
    client.serve("instance_getFunctionInfo", describe)


@pytest.mark.parametrize("target", [CPU0, DMAC, "framework.GlobalInstance", "framework.SimulationTime"])
def test_proxy_functions_are_bounded_per_connection_and_go_with_it(start_board, target):
    board, base, debugger, inst_id = measured(start_board, "e2e.proxies", target)
    offering(debugger, DESCRIPTION)
    with pytest.raises(OpalError) as refused:
        debugger.call(inst_id, "instance_registerProxyFunction", {"name": "p" * (NAME_BOUND + 1)})
    assert refused.value.code_name == "E_unsupported_argument_value"
    registered, refusals = [], []

    def register_all():
        for n in range(40):
            name = f"proxy{n}_" + "n" * (NAME_BOUND - 10)
            try:
                debugger.call(inst_id, "instance_registerProxyFunction", {"name": name})
                registered.append(name)
            except OpalError as error:
                refusals.append(error.code_name)
    # Never more than the bound at any moment, the messages' kept blocks
    # beside it; once those are given back, what stays is what it keeps.
    peak = peak_growth(board.process.pid, register_all)
    assert peak < PER_CONNECTION + GIVEN_BACK + KEPT_BLOCKS, f"{peak / MiB:.0f} MiB above the base at its peak"
    assert 0 < len(registered) * len(DESCRIPTION) <= PER_CONNECTION
    assert set(refusals) == {"E_unsupported_argument_value"}
    held = settled_resident(board.process.pid, base + PER_CONNECTION + GIVEN_BACK, rest=15)
    assert held < base + PER_CONNECTION + GIVEN_BACK, f"{(held - base) / MiB:.0f} MiB above the base"
    # Another debugger has a budget of its own, and sees them while their
    # owner is there, and not after.
    other = board.client("e2e.other")
    offering(other, DESCRIPTION)
    other.call(inst_id, "instance_registerProxyFunction", {"name": "others_own"})
    other.call(inst_id, "instance_unregisterProxyFunction", {"name": "others_own"})
    assert registered[0] in other.call(inst_id, "instance_getFunctionInfo", {"prefix": "proxy0_"})
    assert other.call(inst_id, "instance_checkFunctionSupport", {"functions": [{"name": registered[-1]}]})
    debugger.close()
    # Asked by full name, each answer a word: a listing would carry every
    # description (2 MiB each) at each look.
    deadline = other.clock() + 20
    for name in registered:
        while other.call(inst_id, "instance_checkFunctionSupport", {"functions": [{"name": name}]}):
            assert other.clock() < deadline, f"the proxy function {name[:12]}… stayed after its connection closed"
            time.sleep(0.2)
    # Its share came back: a new connection registers as many again.
    again = board.client("e2e.again")
    offering(again, DESCRIPTION)
    for name in registered:
        again.call(inst_id, "instance_registerProxyFunction", {"name": name})


def test_registrations_waiting_for_an_answer_count_in_their_connection(start_board):
    # The program waits for the answers longer than sending every request can
    # take on a loaded machine: none may time out and free its share early.
    board, base, debugger, cpu0 = measured(start_board, "e2e.waiting", CPU0,
                                           env={"GLW_RVX_OPAL_ANSWER_MS": "600000"})
    # Each registration asks this debugger about its function, and waits: the
    # debugger answers none of the questions. Meanwhile the program keeps
    # each registration's 8 MiB request, within the connection's 64 MiB.
    count, padding = 24, bytes(8 * MiB)
    ids = [debugger.inst_id << 32 | (n + 1) for n in range(count)]
    for n, request_id in enumerate(ids):
        debugger.connection.send(encode(Request(request_id, cpu0, "instance_registerProxyFunction",
                                                {"name": f"waiting{n}", "target": debugger.inst_id,
                                                 "padding": padding})))
    # Those past the budget are refused at once; the others wait.
    answers, refused = [], []
    while len(refused) < count - PER_CONNECTION // len(padding) and len(answers) < count:
        words = debugger.connection.receive(30)
        assert words is not None, f"{len(answers)} answers"
        message = decode(words)
        if isinstance(message, ErrorResponse) and message.id in ids:
            answers.append((code_name(message.code), message.message))
            refused += [answers[-1]] if answers[-1][0] == "E_unsupported_argument_value" else []
    assert len(refused) == count - PER_CONNECTION // len(padding), answers
    assert {code for code, _ in answers} == {"E_unsupported_argument_value"}, answers
    assert refused[0][1].endswith(f"a connection keeps at most {PER_CONNECTION} bytes"), refused[0]
    # The requests' large blocks may be kept for the next ones, 64 MiB of them.
    held = resident_bytes(board.process.pid)
    assert held < base + 2 * PER_CONNECTION + GIVEN_BACK, f"{(held - base) / MiB:.0f} MiB above the base"


def test_requests_a_debugger_owes_are_bounded(start_board):
    board = start_board()
    debugger = board.client("e2e.owing")
    own = debugger.inst_id
    count = OWED_BOUND + 1000
    # Each comes back to it as a request it never answers, or once it owes
    # the bound, as an error answer to it.
    connection = debugger.connection
    for n in range(count):
        connection.send(encode(Request(own << 32 | (n + 1), own, "instance_probe", {})))
    owed, refused = 0, 0
    while owed + refused < count:
        words = connection.receive(30)
        assert words is not None, f"{owed} requests and {refused} refusals of {count}"
        if words[0] >> 56 == 0xE0:
            owed += 1
        elif words[0] >> 56 == 0xE2:
            refused += 1
    assert (owed, refused) == (OWED_BOUND, count - OWED_BOUND)


def test_filled_event_buffers_are_given_back_after_their_connection_closes(start_board):
    board, base, owner, dmac = measured(start_board, "e2e.buffers", DMAC)
    # Three 16 MiB buffers with their streams: as many as the 64 MiB a
    # connection may keep hold.
    for _ in range(3):
        owner.call(dmac, "eventBuffer_create", {
            "eventStreamInfos": [{"sInstId": dmac, "evSrcName": "RegisterRead"}],
            "mode": "overwrite", "bufferSize": 16 * MiB})
    driver = board.guest("e2e.driver")
    # Each read is DMAC_WORDS events of at least 16 bytes for each buffer:
    # more than fill them.
    for _ in range(FILLING_READS):
        driver.read(DMAC_BASE, DMAC_WORDS)
    assert resident_bytes(board.process.pid) > base + 40 * MiB, "the buffers did not fill"
    # What the reads gave back has been given to the system by now.
    let_pass(board.process.pid, 1)
    owner.close()
    after = settled_resident(board.process.pid, base + GIVEN_BACK, rest=15)
    assert after < base + GIVEN_BACK, f"{(after - base) / MiB:.0f} MiB above the base after it closed"


def test_resident_memory_stays_within_the_bounds_as_they_add_up(start_board):
    """Connections fill what they keep and their output at once, none past
    a bound: the program refuses and closes none of them, and its resident
    memory stays within the bounds added up (a leak of the messages passed
    through takes it past them)."""
    board = start_board()
    cpu0 = instance_of(board.client("e2e.look"), CPU0)
    base = base_resident(board)
    keepers = [HostileDebugger(board.host, board.port, random.Random(k)) for k in range(FILLERS)]
    readers = [HostileDebugger(board.host, board.port, random.Random(FILLERS + k)) for k in range(FILLERS)]
    for number, debugger in enumerate(keepers + readers):
        debugger.register(f"e2e.filler{number}")
    registrations = [[request_template(cpu0, "instance_registerProxyFunction", {
        "name": f"e2e_kept_{k}_{n}", "targetInstId": keeper.caller(), "padding": b"\0" * (8 * MiB)})
        for n in range(FILLER_MESSAGES)] for k, keeper in enumerate(keepers)]
    ping = request_template(0, "instance_ping2", {"payload": b"\xa5" * (8 * MiB)})
    for keeper in keepers:
        keeper.silent = True
    for reader in readers:
        reader.stop_reading(60.0)
    with PeakResident(board.process.pid) as peak:
        for n in range(FILLER_MESSAGES):
            for keeper, templates in zip(keepers, registrations):
                keeper.send_template(templates[n], cpu0, "instance_registerProxyFunction")
            for reader in readers:
                reader.send_template(ping, 0, "instance_ping2")
        # Each registration is kept while the program asks its connection
        # about the function.
        wait_on_progress(lambda: all(keeper.questions >= FILLER_MESSAGES for keeper in keepers),
                         board.process.pid, "the registrations were not all asked about",
                         progress=lambda: sum(keeper.questions for keeper in keepers))
    refused = [result for keeper in keepers for result in keeper.results.values()
               if isinstance(result, ErrorResponse) and not result.message.startswith("no answer from")]
    assert not refused, refused[:3]
    assert not any(debugger.closed_by_server for debugger in keepers + readers)
    assert peak.peak - base <= BOUNDS_ADDED_UP, \
        f"resident memory reached {(peak.peak - base) / MiB:.0f} MiB over its start " \
        f"(the bounds add up to {BOUNDS_ADDED_UP // MiB} MiB)"
    for debugger in keepers + readers:
        debugger.close()
