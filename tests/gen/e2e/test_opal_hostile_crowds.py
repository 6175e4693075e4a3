"""What many debuggers, or many messages, found the program does, each kept
as the case that showed it (the referee, opal_referee.py, draws the class):
lines a close writes without their rate; the README's count of peers; what a
registering storm costs the simulation thread; notifications that answer or
make what outlives their connection."""

import os
import random
import re
import threading

from board_program import CPU0, start_board  # noqa: F401 - start_board is a fixture
from hostile_cases import DEVICE, DMAC, MiB, assert_newcomers_served, debugger, registered, resolve, succeeded
from opal_program import closes_handled, crowded_against_calm, simulation_thread_seconds
from progress import let_pass, settle, wait_within
from referee_checks import holdings, new_lines, stop_time, what_stays
from referee_moves import Actor, World
from zrkopal import OpalClient

README = os.path.join(os.path.dirname(__file__), "..", "..", "..", "README.md")


# ---------------------------------------------------------------- lines


# A count held back, on a later line of its kind or on a line of its own.
HELD_BACK = re.compile(r"\d+ more like it since the last|eventStream_destroy calls: \d+ more since the last line")


def test_the_refused_destroys_of_a_closing_debuggers_streams_are_rate_limited(start_board):
    board = start_board()
    dmac = resolve(board, DMAC)
    owner = debugger(board, "e2e.owner")
    infos = [{"sInstId": owner.caller(), "evSrcName": "e2e_source"}] * 50
    succeeded(owner, owner.send(dmac, "eventBuffer_create", {"eventStreamInfos": infos}), stalled=30)
    new_lines(board)
    owner.close()
    settle(board.process.pid)  # the close's destroys refused
    destroys = [line for line in new_lines(board) if "eventStream_destroy" in line]
    assert len(destroys) <= 2, f"{len(destroys)} lines: {destroys[:3]}"
    # The count held back is said, without a later line of its kind.
    said = [line for line in destroys if HELD_BACK.search(line)]

    def count_said():
        said.extend(line for line in new_lines(board) if HELD_BACK.search(line))
        return said
    wait_within(count_said, board.process.pid, "the count of the lines held back was never written", within=15)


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


STORM_REGISTRATIONS = 1000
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
    with OpalClient(board.host, board.port, timeout=30) as meter:
        meter.register("e2e.meter")
        before = simulation_thread_seconds(pid)
        storm = [threading.Thread(target=registering_storm, args=(board, name, STORM_REGISTRATIONS // 4),
                                  daemon=True) for _ in range(4)]
        for thread in storm:
            thread.start()
        for thread in storm:
            thread.join()
        closes_handled(meter)
        return (simulation_thread_seconds(pid) - before) / STORM_REGISTRATIONS


def hold_streams(holder, count):
    """count streams of instance 0's OPAL_SHUTDOWN_LEAVE, spread over the
    holder's instances: a registration's event, of the other source, is not
    for them."""
    receivers = holder.inst_ids
    sent = [holder.send(0, "eventStream_create", {"evSrcId": 0, "ecInstId": receivers[n % len(receivers)]})
            for n in range(count)]
    for request_id in sent:
        succeeded(holder, request_id, stalled=60)


def test_what_a_registration_and_its_close_cost_the_simulation_does_not_grow_with_what_others_hold(start_board):
    """A registering connect-close storm with time stopped, calm and after
    other debuggers registered HELD_NAMES instances under the storm's name
    (each newcomer's name then needs a number) and 1024 streams of instance
    0 each: the simulation thread's time per registration and close stays
    within a few times its calm cost."""
    holders = []

    def gather(board):
        for _ in range(HELD_NAMES // 256):
            holder = debugger(board, "e2e.storm")
            holders.append(holder)
            for _ in range(255):
                registered(holder, "e2e.storm")
            hold_streams(holder, 1024)

    costs = crowded_against_calm(start_board, lambda board: storm_cost(board, "e2e.storm"), gather)
    for holder in holders:
        holder.close()
    board = costs.crowded_board
    with OpalClient(board.host, board.port, timeout=30) as client:
        client.register("e2e.counter")
        wait_within(lambda: not client.call(0, "instanceRegistry_getList", {"prefix": "e2e.storm"}),
                    board.process.pid, "the others' instances outlived their connections", within=120)
    assert costs.ratio <= 3, \
        f"a registration and its close cost the simulation thread {costs.crowded * 1e6:.0f} us beside " \
        f"{HELD_NAMES} instances and streams of others, {costs.calm * 1e6:.0f} us without: {costs}"


# ---------------------------------------------------------------- notifications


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
    functions = {inst_id: succeeded(sender, sender.send(inst_id, "instance_getFunctionInfo", {}))
                 for inst_id in targets.values()}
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
    registered(sender, "e2e.notifier")
    for inst_id in targets.values():
        succeeded(sender, sender.send(inst_id, "instance_ping", {"payload": 1}))
    let_pass(board.process.pid, 1)  # what an answer to a notification would take
    assert not sender.strays, f"{len(sender.strays)} answers to notifications: {sender.strays[:3]}"
    assert succeeded(sender, sender.send(0, "instanceRegistry_getList", {"prefix": "e2e.notified"})) == []
    sender.close()
    assert stop_time(board.host, board.port) is None  # a notification may have run it
    settle(board.process.pid)
    stays = what_stays(before, holdings(board.host, board.port, targets, dmac))
    assert stays is None, stays
