"""Ways hostile debuggers found to break the debug server's threat model,
each kept as the case that showed it (the referee, opal_referee.py, draws
the class): waited callbacks that take the depth every connection shares; a
chain of pings back that goes on for a connection that has gone; copies of
payloads counted nowhere; one connection's allowance spent by another
through the program; a name a failed registration keeps for ever; a request
never answered; a plain ping held against the budget; lines a close writes
without their rate; the README's count of peers; and what a registering
storm costs the simulation thread. Every bound is tolerant of a loaded machine:
the faults hold a debugger out for tens of seconds, or take hundreds of
MiB."""

import os
import random
import re
import threading
import time

import pytest

from board_program import BOARD, CPU0, start_board  # noqa: F401 - start_board is a fixture
from hostile_debugger import HostileDebugger, request_template, rightly
from opal_program import crowded_and_calm, resident_bytes, simulation_thread_seconds
from referee_checks import (BUFFER_REFUSAL, holdings, memory_given_back, new_lines, rests, settle, stop_time,
                            wait_on_progress, what_stays)
from referee_moves import Actor, World
from zrkopal import ErrorResponse, OpalClient, Request, Response, decode, encode
from zrkopal.error_codes import CODES

MiB = 1 << 20
DMAC = f"component.{BOARD}.zrk_tqb2.tqb2_uvo_dmac"
BLOCKED = CODES["E_not_supported_while_instance_is_blocked"]  # README: a request past the nesting share
SERVED_WITHIN = 5.0  # s for a newcomer to register and be answered, on a loaded machine
README = os.path.join(os.path.dirname(__file__), "..", "..", "..", "README.md")


def debugger(board, name, policy=rightly):
    connection = HostileDebugger(board.host, board.port, random.Random(name), policy)
    assert connection.register(name) is not None, f"{name} did not register"
    return connection


def resolve(board, name):
    client = OpalClient(board.host, board.port, timeout=30)
    try:
        client.register("e2e.resolver")
        return client.resolve(name)
    finally:
        client.close()


def newcomer_refusal(board, target):
    """None when a new debugger registers and is answered by the target and
    instance 0 within SERVED_WITHIN seconds, else what it met."""
    started = time.monotonic()
    try:
        with OpalClient(board.host, board.port, timeout=SERVED_WITHIN) as client:
            client.register("e2e.newcomer")
            for inst_id in (target, 0):
                client.call(inst_id, "instance_ping", {"payload": 1}, timeout=SERVED_WITHIN)
    except Exception as error:  # noqa: BLE001 - a refusal, a timeout or a closed connection: not served
        return repr(error)
    took = time.monotonic() - started
    return None if took < SERVED_WITHIN else f"served after {took:.1f} s"


def assert_newcomers_served(board, target, attempts, misses=1):
    """Of so many newcomers, all but `misses` are served (a loaded machine
    may delay one)."""
    refusals = [refusal for refusal in (newcomer_refusal(board, target) for _ in range(attempts)) if refusal]
    assert len(refusals) <= misses, f"{len(refusals)} of {attempts} newcomers not served: {refusals[:2]}"


def answered(connection, request_id, timeout=15):
    answer = connection.wait(request_id, timeout)
    assert answer is not None, f"request 0x{request_id:x} was never answered"
    return answer


def succeeded(connection, request_id, timeout=15):
    answer = answered(connection, request_id, timeout)
    assert isinstance(answer, Response), answer
    return answer.result


# ---------------------------------------------------------------- waited callbacks


class FlushHog:
    """Keeps `outstanding` flushes of a syncEbc buffer out, and answers each
    callback after `answer_after` seconds, or never: then with a fresh
    receiving instance and buffer every 5 s, which the program waits for
    anew."""

    def __init__(self, board, target, outstanding, answer_after):
        self.client = OpalClient(board.host, board.port, timeout=30)
        self.client.register("e2e.hog")
        self.target, self.outstanding, self.answer_after = self.client.resolve(target), outstanding, answer_after
        self.sequence, self.flushes, self.buffer, self.asked = 0, 0, None, {}
        self.lock, self.done = threading.Lock(), threading.Event()
        self._ask_receiver()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _send(self, message):
        with self.lock:
            if not self.done.is_set():
                self.client.connection.send(encode(message))

    def _ask(self, target, method, params, purpose):
        self.sequence += 1
        request_id = self.client.inst_id << 32 | self.sequence
        self.asked[request_id] = purpose
        self._send(Request(request_id, target, method, params))

    def _ask_receiver(self):
        self.refreshed = time.monotonic()
        self._ask(0, "instanceRegistry_registerInstance",
                  {"instName": "e2e.hog.receiver", "channelId": 0, "uniquify": True}, "receiver")

    def _top_up(self):
        while self.buffer is not None and self.flushes < self.outstanding:
            self.flushes += 1
            self._ask(self.target, "eventBuffer_flush", {"evBufId": self.buffer}, "flush")

    def _run(self):
        while not self.done.is_set():
            if self.answer_after is None and time.monotonic() - self.refreshed > 5:
                self._ask_receiver()
            try:
                words = self.client.connection.receive(0.1)
            except (ConnectionError, OSError):
                return
            message = None if words is None else decode(words)
            if isinstance(message, Request) and self.answer_after is not None:
                timer = threading.Timer(self.answer_after, self._send, args=(Response(message.id, None),))
                timer.daemon = True
                timer.start()
            elif isinstance(message, (Response, ErrorResponse)):
                self._answered(self.asked.pop(message.id, None), message)

    def _answered(self, purpose, message):
        result = message.result if isinstance(message, Response) else None
        if purpose == "receiver" and isinstance(result, dict):
            self._ask(self.target, "eventBuffer_create",
                      {"eventStreamInfos": [], "syncEbc": True, "ebcInstId": result["instId"]}, "buffer")
        elif purpose == "buffer" and isinstance(result, dict):
            self.buffer = result["evBufId"]
        elif purpose == "flush":
            self.flushes -= 1
        self._top_up()

    def close(self):
        with self.lock:
            self.done.set()
        self.thread.join()
        self.client.close()


WAITED = [(DMAC, 34, 1.0), (DMAC, 34, None), (CPU0, 34, None)]


@pytest.mark.parametrize("target, outstanding, answer_after", WAITED,
                         ids=["DMA controller, answered in time", "DMA controller, unanswered",
                              "cpu0, unanswered"])
def test_waited_callbacks_of_one_debugger_leave_the_others_served(start_board, target, outstanding, answer_after):
    board = start_board()
    observer = debugger(board, "e2e.observer")
    target_id = resolve(board, target)
    observer.call(1, "simulationTime_run", {})
    hog = FlushHog(board, target, outstanding, answer_after)
    try:
        time.sleep(2)
        assert_newcomers_served(board, target_id, 6, misses=2)
        # A debugger registered before is not refused either.
        for _ in range(3):
            assert isinstance(answered(observer, observer.send(target_id, "instance_ping", {"payload": 2})),
                              Response)
    finally:
        hog.close()


# ---------------------------------------------------------------- a chain of pings back


def start_ping_chain(board, target, payload_bytes, n_calls=100000):
    """A debugger that asks the target for n_calls pings back with the
    payload and closes once the first has come."""
    asker = debugger(board, "e2e.asker")
    template = request_template(target, "instance_ping2",
                                {"payload": b"\xa5" * payload_bytes, "recursive": 1, "nCalls": n_calls})
    asker.send_template(template, target, "instance_ping2")
    wait_on_progress(lambda: asker.questions > 0, board.process.pid, "no ping back came")
    asker.close()


@pytest.mark.parametrize("target", [0, CPU0], ids=["instance 0", "cpu0"])
def test_a_chain_of_pings_back_ends_with_its_asker(start_board, target):
    board = start_board()  # time stays stopped: the program has nothing of its own to do
    start_ping_chain(board, resolve(board, target), 8 * MiB)
    assert rests(board.process.pid) is None, rests(board.process.pid)
    assert_newcomers_served(board, resolve(board, target), 3)


def test_a_chain_of_large_pings_back_gives_its_memory_back_with_its_asker(start_board):
    board = start_board()
    base = resident_bytes(board.process.pid)
    start_ping_chain(board, 0, 56 * MiB)
    assert_newcomers_served(board, 0, 3)
    fault = memory_given_back(board.process.pid, base)
    assert fault is None, fault


def resident_low(pid, seconds=1.0):
    """The least resident size over so many seconds: what is held, without
    the copies of a message in flight."""
    low, deadline = resident_bytes(pid), time.monotonic() + seconds
    while time.monotonic() < deadline:
        time.sleep(0.05)
        low = min(low, resident_bytes(pid))
    return low


def test_payload_copies_count_in_the_bound(start_board):
    """Four debuggers, each with a 56 MiB ping whose ping back waits for its
    answer (the answer time made long enough for the rounds to stay): 224
    MiB charged, each ping back to its asker, which has at most 8 MiB of its
    64 left meanwhile. Once the pings back have come, the program holds no
    more than that, the freed blocks it keeps and some slack; on the way, no
    more than the README's bounds: what the connections keep, their input
    and output over all of them and the kept blocks."""
    board = start_board(env={"GLW_RVX_OPAL_ANSWER_MS": "120000"})
    pid = board.process.pid
    base = resident_bytes(pid)
    template = request_template(0, "instance_ping2", {"payload": b"\xa5" * (56 * MiB), "recursive": 1, "nCalls": 1})
    askers = [debugger(board, f"e2e.asker{n}", policy=lambda question: "never") for n in range(4)]
    peak = 0
    for asker in askers:
        asker.send_template(template, 0, "instance_ping2")

    def sample():
        nonlocal peak
        peak = max(peak, resident_bytes(pid))
    wait_on_progress(lambda: sum(asker.questions for asker in askers) == len(askers), pid,
                     "not every ping back came", step=sample)
    held = resident_low(pid) - base
    dmac = resolve(board, DMAC)
    for asker in askers:
        refusal = answered(asker, asker.send(dmac, "eventBuffer_create",
                                             {"eventStreamInfos": [], "bufferSize": 16 * MiB}))
        left = BUFFER_REFUSAL.match(getattr(refusal, "message", ""))
        assert left and int(left.group(1)) <= 8 * MiB, \
            f"an asker whose 56 MiB ping back waits asked for a 16 MiB event buffer and got {refusal}"
    for asker in askers:
        asker.close()
    charged = 4 * 56 * MiB
    kept_blocks = 64 * MiB  # freed large blocks kept for the next message of their size
    assert held <= charged + kept_blocks + 32 * MiB, \
        f"with {charged // MiB} MiB charged the program holds {held // MiB} MiB more"
    assert peak - base <= charged + 256 * MiB + kept_blocks + 32 * MiB, \
        f"resident memory grew by {(peak - base) // MiB} MiB"


# ---------------------------------------------------------------- one connection's allowance


def silent_except(methods):
    """A policy that answers only the questions named, and leaves the rest."""
    return lambda question: "right" if question.method in methods else "never"


# What the victim answers: its own pull, and the making of the proxy source and stream.
SETUP = ("event_getEventSource", "eventStream_create", "image_loadDataRead")
FLOOD = 16384 + 64


def flood_through(board, victim, target, kind):
    """Another debugger makes the program ask the victim FLOOD questions:
    through the registrations of its proxy functions naming the victim (each
    asks the victim about the function), calls on its proxy event source
    naming the victim, or calls on the victim's forwarded stream."""
    flooder = debugger(board, "e2e.flooder")
    asked_before = victim.questions
    if kind == "proxy function":
        for n in range(FLOOD):
            flooder.send(target, "instance_registerProxyFunction", {"name": f"e2e_spent{n}",
                                                                     "targetInstId": victim.caller()})
    else:
        owner = flooder if kind == "proxy event source" else victim
        succeeded(owner, owner.send(target, "event_registerProxyEventSource",
                                    {"name": "e2e_spent", "targetInstId": victim.caller()}))
        source = succeeded(owner, owner.send(target, "event_getEventSource", {"name": "e2e_spent"}))["evSrcId"]
        stream = succeeded(owner, owner.send(target, "eventStream_create",
                                             {"evSrcId": source, "ecInstId": owner.caller()}))
        template = request_template(target, "eventStream_getCounter", {"esId": stream})
        asked_before = victim.questions
        for _ in range(FLOOD):
            flooder.send_template(template, target, "eventStream_getCounter")
        if kind == "its forwarded stream":
            # Another's stream is as unknown to the flooder as none: the
            # victim is asked nothing (answers come in order).
            last = answered(flooder, flooder.send(target, "eventStream_getCounter", {"esId": stream}))
            assert (isinstance(last, ErrorResponse), last.code, victim.questions - asked_before) == \
                (True, CODES["E_unknown_event_stream_id"], 0), last
            return flooder
    wait_on_progress(lambda: victim.questions - asked_before >= 16384, board.process.pid,
                     f"{victim.questions - asked_before} of the 16384 questions came")
    return flooder


@pytest.mark.parametrize("kind", ["proxy function", "proxy event source", "its forwarded stream"])
def test_what_the_program_asks_for_one_debugger_is_not_charged_to_another(start_board, kind):
    board = start_board()
    cpu0 = resolve(board, CPU0)
    victim = debugger(board, "e2e.victim", policy=silent_except(SETUP))
    flood_through(board, victim, cpu0, kind)
    # The victim's own pull still has its allowance.
    succeeded(victim, victim.send(cpu0, "image_loadDataPull", {"tag": 1, "rawAddr": 0x20000000, "rawSpaceId": 0}),
              timeout=20)


# ---------------------------------------------------------------- a name kept


def fill_budget(connection, host, size):
    """Event buffers of size bytes together (each at most 16 MiB)."""
    while size:
        part = min(size, 16 * MiB)
        succeeded(connection, connection.send(host, "eventBuffer_create",
                                              {"eventStreamInfos": [], "bufferSize": part}))
        size -= part


def test_a_refused_proxy_event_source_leaves_its_name_free(start_board):
    board = start_board()
    dmac = resolve(board, DMAC)
    first = debugger(board, "e2e.first")
    fill_budget(first, dmac, 56 * MiB)
    # The request, kept until its target answers, is past what is left.
    refused = answered(first, first.send(dmac, "event_registerProxyEventSource", {
        "name": "e2e_kept", "targetInstId": first.caller(), "padding": b"\x00" * (12 * MiB)}))
    assert isinstance(refused, ErrorResponse), refused
    second = debugger(board, "e2e.second")
    succeeded(second, second.send(dmac, "event_registerProxyEventSource",
                                  {"name": "e2e_kept", "targetInstId": second.caller()}))


# ---------------------------------------------------------------- answers


@pytest.mark.parametrize("answer", [None, 7], ids=["null", "a number"])
@pytest.mark.parametrize("target", [0, CPU0], ids=["instance 0", "cpu0"])
def test_a_ping_whose_ping_back_is_answered_wrongly_is_answered(start_board, answer, target):
    board = start_board()
    asker = debugger(board, "e2e.asker", policy=lambda question: "never")
    target = resolve(board, target)
    request_id = asker.send(target, "instance_ping2", {"payload": 3, "recursive": 1, "nCalls": 1})
    # Held, not only counted: the count goes up before the question is kept.
    wait_on_progress(lambda: asker.held(), board.process.pid, "no ping back came")
    asker.connection.send(encode(Response(asker.held()[-1].id, answer)))
    answered(asker, request_id, timeout=10)


@pytest.mark.parametrize("target", [0, CPU0, DMAC], ids=["instance 0", "cpu0", "DMA controller"])
def test_a_plain_ping_is_answered_beside_buffers_that_hold_most_of_the_budget(start_board, target):
    board = start_board()
    pinger = debugger(board, "e2e.pinger")
    fill_budget(pinger, resolve(board, DMAC), 63 * MiB + 512 * 1024)
    payload = b"\x33" * MiB
    result = succeeded(pinger, pinger.send(resolve(board, target), "instance_ping2", {"payload": payload}))
    assert result["payload"] == payload


# ---------------------------------------------------------------- lines


# A count held back, on a later line of its kind or on a line of its own.
HELD_BACK = re.compile(r"\d+ more like it since the last|eventStream_destroy calls: \d+ more since the last line")


def test_the_refused_destroys_of_a_closing_debuggers_streams_are_rate_limited(start_board):
    board = start_board()
    dmac = resolve(board, DMAC)
    owner = debugger(board, "e2e.owner")
    infos = [{"sInstId": owner.caller(), "evSrcName": "e2e_source"}] * 50
    succeeded(owner, owner.send(dmac, "eventBuffer_create", {"eventStreamInfos": infos}), timeout=30)
    new_lines(board)
    owner.close()
    time.sleep(3)
    destroys = [line for line in new_lines(board) if "eventStream_destroy" in line]
    assert len(destroys) <= 2, f"{len(destroys)} lines: {destroys[:3]}"
    # The count held back is said, without a later line of its kind.
    deadline = time.monotonic() + 15
    said = [line for line in destroys if HELD_BACK.search(line)]
    while not said and time.monotonic() < deadline:
        time.sleep(0.5)
        said = [line for line in new_lines(board) if HELD_BACK.search(line)]
    assert said, "the count of the lines held back was never written"


# ---------------------------------------------------------------- peers


def test_the_readmes_count_of_local_peers_leaves_a_newcomer_served(start_board):
    with open(README) as readme:
        text = readme.read().replace("\n", " ")
    peers = int(re.search(r"whatever up to (\d+) (?:other )?local peers do", text).group(1))
    board = start_board()
    idle = [debugger(board, f"e2e.idle{n}") for n in range(peers)]
    try:
        assert_newcomers_served(board, 0, 2)
    finally:
        for peer in idle:
            peer.close()


STORM_REGISTRATIONS = 2000
HELD_NAMES = 16 * 256  # sixteen debuggers with as many instances as each may register


def registering_storm(board, name, registrations):
    for _ in range(registrations):
        try:
            with OpalClient(board.host, board.port, timeout=30) as client:
                client.register(name)
        except (ConnectionError, OSError, TimeoutError):
            pass


def storm_cost(board, name):
    """The simulation thread's seconds per connection that registers and
    closes, of STORM_REGISTRATIONS made by four connections at a time."""
    pid = board.process.pid
    before = simulation_thread_seconds(pid)
    storm = [threading.Thread(target=registering_storm, args=(board, name, STORM_REGISTRATIONS // 4), daemon=True)
             for _ in range(4)]
    for thread in storm:
        thread.start()
    for thread in storm:
        thread.join()
    time.sleep(1)  # the last closes are handled
    return (simulation_thread_seconds(pid) - before) / STORM_REGISTRATIONS


def hold_streams(holder, count):
    """count streams of instance 0's OPAL_SHUTDOWN_LEAVE, spread over the
    holder's instances: a registration's event, of the other source, is not
    for them."""
    receivers = holder.inst_ids
    sent = [holder.send(0, "eventStream_create", {"evSrcId": 0, "ecInstId": receivers[n % len(receivers)]})
            for n in range(count)]
    for request_id in sent:
        succeeded(holder, request_id, timeout=60)


def test_what_a_registration_and_its_close_cost_the_simulation_does_not_grow_with_what_others_hold(start_board):
    """A registering connect-close storm with time stopped, calm and after
    other debuggers registered HELD_NAMES instances under the storm's name
    (each newcomer's name then needs a number) and 1024 streams of instance
    0 each: the simulation thread's time per registration and close stays
    within a few times its calm cost."""
    board = start_board()
    holders = []

    def gather():
        holders.extend(debugger(board, "e2e.storm") for _ in range(HELD_NAMES // 256))
        for holder in holders:
            for _ in range(255):
                assert holder.register("e2e.storm") is not None
            hold_streams(holder, 1024)

    def disperse():
        for holder in holders:
            holder.close()
        with OpalClient(board.host, board.port, timeout=30) as client:
            client.register("e2e.counter")
            deadline = time.monotonic() + 120
            while client.call(0, "instanceRegistry_getList", {"prefix": "e2e.storm"}):
                assert time.monotonic() < deadline, "the others' instances outlived their connections"
                time.sleep(0.1)

    stormy, calm = crowded_and_calm(lambda: storm_cost(board, "e2e.storm"), gather, disperse)
    assert stormy <= 3 * calm, \
        f"a registration and its close cost the simulation thread {stormy * 1e6:.0f} us beside " \
        f"{HELD_NAMES} instances and streams of others, {calm * 1e6:.0f} us without"


# ---------------------------------------------------------------- notifications and late answers

DEVICE = f"component.{BOARD}.zrk_tqb2.tqb2_timer0"


def notified_creations(sender, cpu0, dmac):
    """Each function that makes something, as a notification with arguments
    that would make it by request: (target, function, arguments)."""
    own = sender.caller()
    return [(host, method, params) for host in (cpu0, dmac) for method, params in (
        ("event_registerProxyEventSource", {"name": "e2e_notified_source", "targetInstId": own}),
        ("event_registerProxyEventSource", {"name": "OPAL_SHUTDOWN_LEAVE", "targetInstId": 0}),
        ("eventBuffer_create", {"eventStreamInfos": [{"sInstId": dmac, "evSrcName": "RegisterRead"}],
                                "bufferSize": 16 * MiB, "ebcInstId": own}),
        ("eventStream_create", {"evSrcId": 0, "ecInstId": own}),
    )] + [(host, "instance_registerProxyFunction", {"name": "e2e_notified_function", "targetInstId": own})
          for host in (0, 1, cpu0, dmac)] + [
        (host, "eventStream_create", {"evSrcId": 0, "ecInstId": own}) for host in (0, 1)] + [
        (cpu0, "image_loadData", {"data": b"\x5a" * 4096, "path": "e2e_notified.bin", "rawAddr": 0x20000000,
                                  "rawSpaceId": 0}),
        (0, "instanceRegistry_registerInstance", {"instName": "e2e.notified", "channelId": 0}),
        (0, "instanceRegistry_registerInstance", {"instName": "", "channelId": 0})]


def test_no_notification_is_answered_and_none_makes_what_outlives_its_connection(start_board):
    """Every function of instance 0, instance 1, a device (the functions
    every instance has among them), cpu0 and the DMA controller sent as
    notifications, with arguments drawn as the referee draws them, and each
    function that makes something with arguments that would make it: no
    answer comes, no instance is registered by one, and once the connection
    has closed, nothing it made stays (each target's functions and event
    sources, the names registered, what fresh debuggers may keep)."""
    board = start_board()
    cpu0, dmac = resolve(board, CPU0), resolve(board, DMAC)
    targets = {"instance 0": 0, "instance 1": 1, "a device": resolve(board, DEVICE), "cpu0": cpu0,
               "the DMA controller": dmac}
    before = holdings(board.host, board.port, targets, dmac)
    sender = debugger(board, "e2e.notifier")
    functions = {inst_id: sender.call(inst_id, "instance_getFunctionInfo", {}) for inst_id in targets.values()}
    world = World(targets, functions, {}, MiB)
    actor = Actor(sender, world, random.Random(126), closes_at=None)
    for target, method, params in notified_creations(sender, cpu0, dmac):
        sender.notify(target, method, params)
    for inst_id in targets.values():
        for method in sorted(functions[inst_id]):
            for _ in range(3):
                sender.notify(inst_id, method, actor.arguments(inst_id, method))
    # The notifications may have unregistered its instance: it registers
    # anew, as a newcomer, answered once instance 0 has taken them.
    sender.inst_ids.clear()
    assert sender.register("e2e.notifier") is not None, "the connection could no longer register"
    for inst_id in targets.values():
        succeeded(sender, sender.send(inst_id, "instance_ping", {"payload": 1}))
    time.sleep(1)
    assert not sender.strays, f"{len(sender.strays)} answers to notifications: {sender.strays[:3]}"
    assert sender.call(0, "instanceRegistry_getList", {"prefix": "e2e.notified"}) == []
    sender.close()
    assert stop_time(board.host, board.port) is None  # a notification may have run it
    settle(board.process.pid)
    stays = what_stays(before, holdings(board.host, board.port, targets, dmac))
    assert stays is None, stays


def waits_for_question(board, connection, count):
    wait_on_progress(lambda: connection.questions >= count, board.process.pid,
                     f"{connection.questions} of {count} questions came")


@pytest.mark.parametrize("answerer", ["the program", "another debugger"])
def test_an_answer_reaches_its_connection_once_its_caller_is_unregistered(start_board, answerer):
    """A request whose answer waits for a debugger (the asker's own ping back
    of a recursive ping, or another debugger's proxy function), and its
    calling instance unregistered by its connection meanwhile: the answer
    still comes to that connection."""
    board = start_board()
    asker = debugger(board, "e2e.asker", policy=lambda question: "never")
    caller, keeper = asker.caller(), asker.register("e2e.keeper")
    if answerer == "the program":
        request_id = asker.send(0, "instance_ping2", {"payload": 3, "recursive": 1, "nCalls": 1})
        waits_for_question(board, asker, 1)
    else:
        device = resolve(board, DEVICE)
        callee = debugger(board, "e2e.callee",
                          policy=lambda question: "never" if question.method == "e2e_late" else "right")
        succeeded(callee, callee.send(device, "instance_registerProxyFunction",
                                      {"name": "e2e_late", "targetInstId": callee.caller()}))
        request_id = asker.send(device, "e2e_late", {})
        waits_for_question(board, callee, 2)
    succeeded(asker, asker.send(0, "instanceRegistry_unregisterInstance", {"aInstId": caller},
                                request_id=keeper << 32 | 1))
    if answerer == "another debugger":
        callee.answer_rightly()
    answered(asker, request_id)


def test_a_registration_refused_under_its_own_nested_waits_leaves_its_callers_answers_their_taker(start_board):
    """The unanswered callbacks of a syncEbc buffer nest its connection's
    flushes on the thread that serves instance 0 up to its share (16 alone),
    past which its requests are refused, a registration asked under its
    calling instance too. That instance unregistered (by a notification,
    delivered once the newest callback is answered): every flush is still
    answered to the connection, the oldest last."""
    # No callback passes the answer time however long a loaded machine takes.
    board = start_board(env={"GLW_RVX_OPAL_ANSWER_MS": "600000"})
    asker = debugger(board, "e2e.asker", policy=lambda question: "never")
    caller, dmac = asker.caller(), resolve(board, DMAC)
    buffer = succeeded(asker, asker.send(dmac, "eventBuffer_create",
                                         {"eventStreamInfos": [], "syncEbc": True, "ebcInstId": caller}))
    flushes = [asker.send(dmac, "eventBuffer_flush", {"evBufId": buffer["evBufId"]}) for _ in range(20)]
    waits_for_question(board, asker, 16)
    wait_on_progress(lambda: all(flush in asker.results for flush in flushes[16:]), board.process.pid,
                     "the flushes past the share were not refused")
    registration = asker.send(0, "instanceRegistry_registerInstance",
                              {"instName": "e2e.asker.more", "channelId": 0, "uniquify": True})
    wait_on_progress(lambda: registration in asker.results, board.process.pid, "the registration answered")
    refusal = asker.results[registration]
    assert isinstance(refusal, ErrorResponse) and refusal.code == BLOCKED, refusal
    asker.notify(0, "instanceRegistry_unregisterInstance", {"aInstId": caller})
    asker.answer(asker.held()[-1])
    try:
        wait_on_progress(lambda: not asker.unanswered(), board.process.pid, "its requests answered")
    except AssertionError as stalled:
        raise AssertionError(f"never answered: {sorted(map(hex, asker.unanswered()))}") from stalled


def test_a_recursive_ping_sent_as_a_notification_leaves_no_work_behind(start_board):
    """A notification names no caller to ping back: the program would ping
    instance 0 for it, 100000 times with the payload, after it has gone."""
    board = start_board()
    sender = debugger(board, "e2e.notifier")
    sender.notify(resolve(board, DEVICE), "instance_ping2",
                  {"payload": b"\xa5" * (8 * MiB), "recursive": 1, "nCalls": 100000})
    time.sleep(0.5)
    sender.close()
    fault = rests(board.process.pid)
    assert fault is None, fault
