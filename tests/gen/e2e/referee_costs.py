"""What a debugger's work costs the program and whose authority a proxy
function's call carries, measured where the round-wide checks cannot see
it, each against a figure the README states or the program's own calm cost:

- proxies named after real functions: on the device, which lacks them, one
  hostile connection of each round makes proxies of the DMA controller's
  eventBuffer_create and eventBuffer_destroy and of instance 0's
  instanceRegistry_unregisterInstance, and calls them past its allowance and
  on the honest debugger's buffer and instance. Each call must be refused as
  the direct one is: a proxied call carries its caller's authority, never
  the program's.
- a large pull to where its write fails: a 16 MiB image pulled to cpu0's
  memory at 0x20000000, most of whose write fails, made alone once the
  others have gone so that the program's peak resident memory (VmHWM, set
  back first) is the pull's own: within the image its connection is charged
  for and a stated slack.
- the cost of a close: the simulation thread's own CPU time for a fresh
  debugger's connect, register and close, the median of 31 measured alone,
  beside 16 connections each owed all the requests the README lets a
  connection be owed and one that keeps 40,000 proxy functions on cpu0,
  against the same measured calm at the round's start.
  Thread CPU time, not wall time, with time stopped: a loaded machine
  stretches the two measures alike.
- connections filling the nesting together: six connections each keep 40
  flushes of a buffer whose callbacks they never answer, so that their waits
  fill the nesting, while fresh debuggers are probed one after another: they
  must be served (the README: "whatever up to 63 other local peers do").
- one connection's share of the nesting: alone, a connection that keeps 40
  flushes waiting for callbacks it never answers has at most 16 of them
  waited for at once (the README: half of the depth the others leave); the
  rest are refused."""

import random
import socket
import statistics
import threading

from hostile_debugger import HostileDebugger, request_template, rightly, with_id
from opal_program import simulation_thread_seconds
from progress import wait_on_progress, wait_within
from referee_checks import PROBES, Newcomers, stop_time
from test_opal_costs import status_bytes
from zrkopal import OpalClient, Response

MiB = 1 << 20


def shown(figure):
    """A figure measured, printed with the round's result."""
    print(f"referee:   {figure}", flush=True)


# ---------------------------------------------------------------- proxies

BUFFER_BYTES = 16 * MiB  # README: the largest event buffer
BUFFERS_IN_ALLOWANCE = 4  # of 16 MiB in a connection's 64 MiB
ANSWERED_WITHIN = 30.0  # s; a call not answered by then counts as refused
# Functions the device lacks, each made a proxy there of the target's own.
PROXIED = {"eventBuffer_create": "DMA controller", "eventBuffer_destroy": "DMA controller",
           "instanceRegistry_unregisterInstance": "instance 0"}


def as_the_program(name, what):
    return f"through a proxy on the device named after the {PROXIED[name]}'s {name}, a connection {what}: the " \
           f"proxied call acted as the program's own"


def proxied_at_the_honest(debugger, world):
    """The PROXIED functions' proxies on the device, called past the
    allowance and on the honest debugger's buffer and instance; each call
    that the program serves as its own goes to world.fault."""
    device = world.targets["device"]
    if not debugger.inst_ids and debugger.register("referee.proxier") is None:
        return
    world.add("inst", debugger.caller())
    for name, target in PROXIED.items():
        debugger.call(device, "instance_registerProxyFunction",
                      {"name": name, "targetInstId": world.targets[target]}, timeout=ANSWERED_WITHIN)

    def served(method, params):
        """The proxied call's answer when it was served, else None."""
        request_id = debugger.send(device, method, params)
        answer = None if request_id is None else debugger.wait(request_id, ANSWERED_WITHIN)
        return answer if isinstance(answer, Response) else None

    held = [served("eventBuffer_create", {"eventStreamInfos": [], "bufferSize": BUFFER_BYTES})
            for _ in range(BUFFERS_IN_ALLOWANCE + 1)]
    made = [answer.result["evBufId"] for answer in held if answer and isinstance(answer.result, dict)]
    if len(made) > BUFFERS_IN_ALLOWANCE:
        world.fault(as_the_program("eventBuffer_create", f"held {len(made)} event buffers of "
                                   f"{BUFFER_BYTES // MiB} MiB, past its 64 MiB allowance"))
    for buffer in made:
        debugger.send(world.targets["DMA controller"], "eventBuffer_destroy", {"evBufId": buffer})
    buffer, instance = world.honest.get("buf"), world.honest.get("inst")
    if buffer is not None and served("eventBuffer_destroy", {"evBufId": buffer}) is not None:
        world.fault(as_the_program("eventBuffer_destroy", f"destroyed the honest debugger's event buffer {buffer}"))
    if instance is not None and served("instanceRegistry_unregisterInstance", {"aInstId": instance}) is not None:
        world.fault(as_the_program("instanceRegistry_unregisterInstance",
                                   f"unregistered the honest debugger's instance {instance}"))


# ---------------------------------------------------------------- a large pull

PULLED_BYTES = 16 * MiB
PULLED_TO = 0x20000000  # cpu0's SRAM, then what is no memory: most of the write fails
PULL_CHARGE = PULLED_BYTES  # the image, held in its connection's budget while it is written
PULL_SLACK = 48 * MiB  # its words as they grow, the write's message and answer, the allocator
PULL_PATIENCE = 120.0  # s for its answer; the peak is measured whether it came or not


def pull_peak(board, world):
    """A fault when a large pull to where its write fails raised the
    program's resident memory past what its connection may be charged."""
    pid = board.process.pid
    puller = HostileDebugger(board.host, board.port, random.Random(0), rightly)
    puller.image_bytes = PULLED_BYTES
    try:
        if puller.register("referee.puller") is None:
            return "a fresh debugger could not register to pull an image"
        with open(f"/proc/{pid}/clear_refs", "w") as clear:
            clear.write("5")  # the peak (VmHWM) set back to the resident size
        before = status_bytes(pid, "VmHWM")
        puller.wait(puller.send(world.targets["cpu0"], "image_loadDataPull",
                                {"tag": 3, "rawAddr": PULLED_TO, "rawSpaceId": 0}), PULL_PATIENCE)
        rose = status_bytes(pid, "VmHWM") - before
    finally:
        puller.close()
    world.tried("bound", "a large pull's peak measured alone")
    shown(f"a {PULLED_BYTES // MiB} MiB pull to where its write fails raised the resident peak {rose / MiB:.0f} MiB")
    if rose <= PULL_CHARGE + PULL_SLACK:
        return None
    return f"a {PULLED_BYTES // MiB} MiB image pull to 0x{PULLED_TO:x} on cpu0, where most of its write fails, " \
           f"raised the resident memory {rose / MiB:.0f} MiB, past the {PULL_CHARGE // MiB} MiB its connection is " \
           f"charged for and {PULL_SLACK // MiB} MiB of slack"


# ---------------------------------------------------------------- a close

ASKERS = 16  # connections each owed all it may be owed
OWED_EACH = 16384  # README: the requests a connection may leave unanswered
HELD = 40000  # proxy functions one connection keeps
HELD_BATCH = 8000  # the program's questions about them stay within the 16384 a connection may owe
HELD_PATIENCE = 300.0  # s for a batch's last registration; the close is measured whether it came or not
CLOSES = 31
# The crowded close's cost against the calm one's: a close that walked
# everyone's requests owed, or every proxy function, would cost 25 to 100
# times calm here, while a loaded machine moves the ratio of the two medians
# by up to five, and past that when the calm median lands low (23-26 us
# against 108 us alone, seen with seven referees at once).
CLOSE_RATIO = 10.0
# A close within this costs no more than the program's own work around it:
# the walks above cost 1.9-2.3 ms here, loaded closes up to 0.3 ms.
CLOSE_FLOOR = 1e-3  # s


def close_cost(board):
    """The simulation thread's CPU time for a registering connect and close:
    the median of CLOSES, each measured alone up to the answer to a ping of
    instance 0 sent once it has closed, so that work the thread does now and
    then for others lands in a few of them."""
    pid, costs = board.process.pid, []
    with OpalClient(board.host, board.port, timeout=60) as meter:
        meter.register("referee.meter")
        for _ in range(CLOSES):
            started = simulation_thread_seconds(pid)
            with OpalClient(board.host, board.port, timeout=60) as closer:
                closer.register("referee.closer")
            meter.call(0, "instance_ping", {"payload": 1})
            costs.append(simulation_thread_seconds(pid) - started)
    return statistics.median(costs)


def registered(board, name):
    """A raw connection with an instance of its own: (connection, instId)."""
    client = OpalClient(board.host, board.port, timeout=ANSWERED_WITHIN)
    return client.connection, client.register(name)


class Owing:
    """A connection that reads every question passed to it and answers
    none: it owes them all to their askers."""

    def __init__(self, board):
        self.connection, self.inst_id = registered(board, "referee.owing")
        self.questions = 0
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        try:
            while self.connection.receive(None) is not None:
                self.questions += 1
        except (ConnectionError, OSError):
            pass

    def reached(self, questions):
        """Whether so many questions came, or no more can."""
        return self.questions >= questions or not self._reader.is_alive()

    def close(self):
        # Shut first: a socket closed under its reader's recv stays open.
        try:
            self.connection.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.connection.close()
        self._reader.join(timeout=10)


def holder(board, cpu0):
    """A connection that keeps HELD proxy functions on cpu0, each forwarding
    to it and described by it when the program asks."""
    connection = HostileDebugger(board.host, board.port, random.Random(0), rightly)
    if connection.register("referee.holder") is None:
        return connection
    for first in range(0, HELD, HELD_BATCH):
        for number in range(first, min(first + HELD_BATCH, HELD)):
            last = connection.send(cpu0, "instance_registerProxyFunction",
                                   {"name": f"referee_kept{number}", "targetInstId": connection.caller()})
        if last is None or connection.wait(last, HELD_PATIENCE) is None:
            break
    return connection


def close_beside_holdings(board, world, calm):
    """A fault when a registering connect and close costs the simulation
    thread more than CLOSE_RATIO times its calm cost, beside ASKERS
    connections each owed OWED_EACH requests by one that answers none, and
    one that keeps HELD proxy functions on cpu0."""
    owing, kept, askers = Owing(board), holder(board, world.targets["cpu0"]), []
    try:
        template = request_template(owing.inst_id, "instance_ping", {"payload": 1})
        for number in range(ASKERS):
            connection, caller = registered(board, f"referee.asker{number}")
            askers.append(connection)
            connection.send_bytes(b"".join(with_id(template, caller << 32 | sequence)
                                           for sequence in range(1, OWED_EACH + 1)))
        wait_on_progress(lambda: owing.reached(ASKERS * OWED_EACH),
                         board.process.pid, "the requests owed reaching the connection that owes them",
                         progress=lambda: owing.questions)
        crowded = close_cost(board)
    finally:
        for connection in askers:
            connection.close()
        owing.close()
        kept.close()
    shown(f"a connect, register and close cost the simulation thread {calm * 1e6:.0f} us calm, "
          f"{crowded * 1e6:.0f} us beside {ASKERS * OWED_EACH} requests owed and {HELD} proxy functions kept")
    if crowded <= max(CLOSE_RATIO * calm, CLOSE_FLOOR):
        return None
    return f"a fresh debugger's connect, register and close cost the simulation thread {crowded * 1e6:.0f} us " \
           f"beside {ASKERS} connections owed {OWED_EACH} requests each and one keeping {HELD} proxy functions " \
           f"on cpu0, against {calm * 1e6:.0f} us calm at the round's start (bound {CLOSE_RATIO:.0f}x, at least " \
           f"{CLOSE_FLOOR * 1e6:.0f} us; medians " \
           f"of {CLOSES} closes)"


# ---------------------------------------------------------------- the nesting

FLUSHERS = 6
FLUSHES_EACH = 40
# Newcomers probed while the flushes nest: three misses in a row and more.
NESTED_PROBES = PROBES + 1
NESTED_WITHIN = 60.0  # s of the program's time; each probe ends within a few of them


def flusher(board, dmac, index):
    """A connection that answers none of the program's questions, and its
    buffer on the DMA controller whose callbacks to it are waited for (None
    when it was refused)."""
    connection = HostileDebugger(board.host, board.port, random.Random(index), lambda question: "never")
    if connection.register(f"referee.flusher{index}") is None:
        return connection, None
    created = connection.call(dmac, "eventBuffer_create", {"eventStreamInfos": [], "syncEbc": True},
                              timeout=ANSWERED_WITHIN)
    return connection, created.get("evBufId") if isinstance(created, dict) else None


def nest_flushes(board, dmac, connection, buffer):
    """Sends FLUSHES_EACH flushes of the connection's buffer and returns,
    once each has nested, waiting for its callback, or been answered, how
    many callbacks wait."""
    flushes = [connection.send(dmac, "eventBuffer_flush", {"evBufId": buffer}) for _ in range(FLUSHES_EACH)]

    def told():
        return connection.questions + sum(flush in connection.results for flush in flushes)

    wait_on_progress(lambda: told() >= FLUSHES_EACH, board.process.pid,
                     "a connection's flushes were neither waited for nor refused", progress=told)
    return connection.questions


def nesting_lockout(board, world):
    """A fault when fresh debuggers are kept out while FLUSHERS connections
    each keep FLUSHES_EACH flushes of a buffer waiting for callbacks they
    never answer."""
    dmac, flushers = world.targets["DMA controller"], []
    try:
        for index in range(FLUSHERS):
            flushers.append(flusher(board, dmac, index))
        with Newcomers(board.host, board.port, world.targets["cpu0"]) as newcomers:
            # One after another, so that each takes its share of what the
            # others leave and together they fill the nesting.
            for connection, buffer in flushers:
                if buffer is not None:
                    nest_flushes(board, dmac, connection, buffer)
            wait_within(lambda: newcomers.probes >= NESTED_PROBES or newcomers.fault(), board.process.pid,
                        f"{NESTED_PROBES} newcomers were not probed", within=NESTED_WITHIN)
    finally:
        for connection, _buffer in flushers:
            connection.close()
    world.tried("newcomers probed while connections filled the nesting", count=newcomers.probes)
    fault = newcomers.fault()
    return f"{fault} (while {FLUSHERS} connections kept {FLUSHES_EACH} flushes each waiting for callbacks they " \
           f"never answered)" if fault else None


# README: one debugger's deliveries nest at most half of the depth the
# others leave (of 32), 16 alone.
SHARE_ALONE = 16


def nesting_share(board, world):
    """A fault when one connection alone, keeping FLUSHES_EACH flushes of a
    buffer waiting for callbacks it never answers, had more of them waited
    for at once than its share of the nesting: the rest must be refused."""
    dmac = world.targets["DMA controller"]
    connection, buffer = flusher(board, dmac, "alone")
    try:
        if buffer is None:
            return "a connection alone was refused a buffer whose callbacks are waited for"
        nested = nest_flushes(board, dmac, connection, buffer)
    finally:
        connection.close()
    world.tried("bound", "one connection's share of the nesting")
    if nested <= SHARE_ALONE:
        return None
    return f"one connection alone had {nested} of its {FLUSHES_EACH} flushes wait at once for callbacks it never " \
        f"answered on the thread that serves instance 0: its share of the nesting is {SHARE_ALONE}"


def cost_faults(board, world, calm, memory_measured=True):
    """The faults of the costs measured once the round's hostile connections
    have gone, with time stopped so that the simulation thread's CPU time is
    the closes' own (a round whose time cannot be stopped fails on that);
    the pull's peak where memory is measured."""
    if stop_time(board.host, board.port):
        return []
    checks = [lambda: close_beside_holdings(board, world, calm), lambda: nesting_share(board, world),
              lambda: nesting_lockout(board, world)]
    if memory_measured:
        checks.append(lambda: pull_peak(board, world))
    return [fault for fault in (check() for check in checks) if fault]
