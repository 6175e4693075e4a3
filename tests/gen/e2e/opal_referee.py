"""The hostile-debugger referee: starts the board with its debug server and,
round after round, lets a few hostile connections drawn from a seed loose on
instance 0, instance 1, cpu0, the UVO DMA controller and one device (see
referee_moves.py and hostile_debugger.py), beside one honest debugger whose
instance the hostile ones name. Each round it holds the program to the
README's threat model (referee_checks.py): a fresh debugger is served while
they act and after they have gone; the honest debugger is served within its
own allowance, and what it made stays its own and answers as made, and it
is sent nothing for it that it did not ask for (its model of what it made,
checked against a trespasser that plays the program's own work over reused
ids: referee_oracle.py); every request of a
connection gets exactly one answer before or at its close (or is cut by the
program's close of it, as the README's bounds close a connection); the
program's memory stays within the bounds and goes back, its CPU rests once
they have closed and time is stopped, what it holds for debuggers (each
target's functions and event sources, the names registered, what fresh
debuggers may keep) is as it was before the round, its log grows by a
bounded number of lines, and who pays for what it asks and keeps on a
connection's behalf is as its ledger reads (referee_ledger.py); once they
have gone, what a close, a large pull and connections acting together cost
(referee_costs.py). Each round draws its share of a plan first, however
long it takes, and a run plays at least the plan's rounds: every function of
every target, every function notified to every instance, and the large
memory accesses. Each run ends with its coverage, the functions drawn on
each target against those it lists, and fails, naming them, when it drew
less than its plan.

    python3 tests/gen/e2e/opal_referee.py --seed 126 --shard 0/2 --seconds 60
    python3 tests/gen/e2e/opal_referee.py --seed random --seconds 1800

A shard K/N of a run (--shard) cuts the plan in N parts and plays only the
rounds numbered K modulo N, which draw part K: the N shards of a seed, run
side by side, draw the whole plan.

A failure prints the seed and the command that replays it. A round draws
its moves from the seed and its number alone; what the moves name (the ids
other connections got) and when the program's questions come depend on
timing, so a replay makes the same moves on ids that may differ."""

import argparse
import itertools
import os
import random
import shlex
import sys
import threading
import time

from board_program import BOARD, CPU0, BoardProgram
from hostile_debugger import IMAGE_BYTES, HostileDebugger, rightly
from opal_program import resident_bytes
from progress import clock_of
from referee_checks import (HELD_BOUND, MiB, Newcomers, cpu_seconds, holdings, judge_sanitized, log_bounded,
                            memory_given_back, new_lines, rests, served, stop_time, what_stays)
from referee_costs import close_cost, cost_faults
from referee_ledger import Ledger, ping_back_charged
from referee_moves import (OPEN_WAYS, PLAN_PARTS, PROXY_SOURCE_NAMES, TOGETHER as ACTING_TOGETHER, Actor,
                           World)
from referee_oracle import Oracle, Trespasser
from shares import share_of
from test_opal_server_bounds import PeakResident
from zrkopal import ErrorResponse, OpalClient, Response

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
TARGETS = {"instance 0": 0, "instance 1": 1, "cpu0": CPU0,
           "DMA controller": f"component.{BOARD}.zrk_tqb2.tqb2_uvo_dmac",
           "device": f"component.{BOARD}.zrk_tqb2.tqb2_timer0"}
MOVES = 25  # per hostile connection and round
ACTING = 20.0  # s of the program's time a round's connections have for their free moves
# s for the answers once the remaining connections answer rightly, from the
# last question the program asked them: a chain of large pings back takes
# the connection's own time (its decoding and encoding of each payload) ...
DRAIN = 20.0
DRAIN_LIMIT = 150.0  # ... and at most so long however long it goes on
# The honest debugger's deadline, on progress: so much of the program's CPU
# spent while its request waits (a program kept busy for others), or so
# long while it waits for nothing (a program kept waiting): a loaded
# machine slows both the program and the clock's worth of its work alike.
HONEST_CPU = 10.0
HONEST_WALL = 120.0
HONEST_LEFT = 512 * 1024  # of its allowance, for its asks that keep something
HONEST_NAME = "referee.honest"
TOGETHER = 0.3  # the share of rounds where the connections act together


def discover(board, max_payload):
    """The probed instances' functions and event sources."""
    client = OpalClient(board.host, board.port, timeout=30)
    client.register("referee.discovery")
    targets = {label: client.resolve(name) for label, name in TARGETS.items()}
    functions, sources = {}, {}
    for inst_id in targets.values():
        functions[inst_id] = client.call(inst_id, "instance_getFunctionInfo")
        listed = client.call(inst_id, "event_getEventSources") if "event_getEventSources" in functions[inst_id] \
            else []
        sources[inst_id] = sorted(source["name"] for source in listed)
    instances = [info["instId"] for info in client.call(0, "instanceRegistry_getList")
                 if info["instId"] != client.inst_id]
    client.close()
    return World(targets, functions, sources, max_payload, instances)


def honest_answer(honest, request_id, pid):
    """The answer to the honest debugger's request, None when none came
    within HONEST_CPU seconds of the program's CPU or HONEST_WALL seconds of
    its time."""
    clock = clock_of(pid)
    started, cpu_before = clock(), cpu_seconds(pid)
    while request_id is not None:
        answer = honest.wait(request_id, 0.5)
        if answer is not None or honest.closed_by_server:
            return answer
        if cpu_seconds(pid) - cpu_before > HONEST_CPU or clock() - started > HONEST_WALL:
            break
    return None


def honest_late(answer):
    """Whether an answer says the honest debugger itself let the program's
    question to it pass the answer time: its client was slow (others may
    have the program ask it thousands of questions first), the program was
    not."""
    return isinstance(answer, ErrorResponse) and answer.message.startswith(f"no answer from {HONEST_NAME}")


def honest_buffers(honest, world, pid):
    """Event buffers of the honest debugger's on the DMA controller, made
    before the others act, that hold all but HONEST_LEFT of its allowance:
    their ids, the smallest last; None when one was refused."""
    dmac = world.targets["DMA controller"]
    sizes = (16 * MiB, 16 * MiB, 16 * MiB, 16 * MiB - HONEST_LEFT - 4096, 4096)
    made = [honest_answer(honest, honest.send(dmac, "eventBuffer_create",
                                              {"eventStreamInfos": [], "bufferSize": size}), pid) for size in sizes]
    return [answer.result["evBufId"] for answer in made] if all(isinstance(answer, Response) for answer in made) \
        else None


def honest_faults(honest, world, buffer, pid, oracle):
    """What the honest debugger, whose instance the others named and whose
    buffers hold all but HONEST_LEFT of its allowance, is not given within
    what is left: a 1 MiB ping (which keeps nothing), a 64 KiB ping with one
    ping back, a pulled image and a small event buffer; and its buffer made
    before they acted, still its own to flush and destroy."""
    faults = []
    cpu0, dmac = world.targets["cpu0"], world.targets["DMA controller"]
    asks = (("a 1 MiB instance_ping2 on instance 0", 0, "instance_ping2", {"payload": b"\x11" * MiB}),
            ("a 64 KiB instance_ping2 with a ping back on instance 0", 0, "instance_ping2",
             {"payload": b"\x11" * (64 * 1024), "recursive": 1, "nCalls": 1}),
            ("an image_loadDataPull of %d bytes on cpu0" % IMAGE_BYTES, cpu0, "image_loadDataPull",
             {"tag": 1, "rawAddr": 0x20000000, "rawSpaceId": 0}),
            ("a 4 KiB eventBuffer_create on the DMA controller", dmac, "eventBuffer_create",
             {"eventStreamInfos": [], "bufferSize": 4096}),
            ("the flush of the buffer it made before the others acted", dmac, "eventBuffer_flush",
             {"evBufId": buffer}),
            ("the destroy of the buffer it made before the others acted", dmac, "eventBuffer_destroy",
             {"evBufId": buffer}))
    if buffer is None:
        faults.append("the honest debugger was refused the buffers it made before the others acted")
        asks = asks[:4]
    for what, inst_id, method, params in asks:
        if method == "eventBuffer_flush":
            oracle.flush(inst_id, buffer)
        if method == "eventBuffer_destroy":
            oracle.forget_buffer(inst_id, buffer)
        answer = honest_answer(honest, honest.send(inst_id, method, params), pid)
        if not isinstance(answer, Response) and not honest_late(answer):
            faults.append(f"the honest debugger was refused {what}: {answer}")
    return faults


def drained(debuggers):
    """The faults of the connections' answers: each still open answers
    rightly, its requests are answered within DRAIN seconds of the program's
    last question (DRAIN_LIMIT at most), and it closes; seconds of the
    program's time."""
    faults = []
    for debugger in debuggers.values():
        debugger.answer_rightly()
    clock = next((debugger.clock for debugger in debuggers.values()), time.monotonic)
    started = clock()
    asked, last_asked = None, started
    while not all(debugger.settled() for debugger in debuggers.values()):
        now = clock()
        questions = sum(debugger.questions for debugger in debuggers.values())
        if questions != asked:
            asked, last_asked = questions, now
        if now > min(last_asked + DRAIN, started + DRAIN_LIMIT):
            break
        time.sleep(0.05)
    for who, debugger in debuggers.items():
        # A connection the program closed (past a bound of the README's) has
        # its requests cut with it, as one that closed itself.
        left = {} if debugger.closed or debugger.closed_by_server else debugger.unanswered()
        debugger.close()
        if left:
            shown = ", ".join(f"0x{request_id:x} {method} on {target}" + (
                " (under an instance it unregistered)" if request_id >> 32 in debugger.unregistered else "")
                for request_id, (target, method) in sorted(left.items())[:5])
            faults.append(f"{who}: {len(left)} requests never answered, {DRAIN:.0f} s after it answered "
                          f"everything rightly and the program's last question: {shown} (its questions were "
                          f"answered: {dict(debugger.policies)})")
        twice = debugger.answered_too_often()
        if twice:
            faults.append(f"{who}: requests answered more often than sent: {sorted(twice.items())[:5]}")
        if debugger.strays:
            faults.append(f"{who}: answers to ids it never sent: {debugger.strays[:3]}")
    return faults


def hostile_connections(board, world, rng, number):
    """Three to five connections, each with none, one or two instances, half
    of them closing after a move drawn, and each with its share of the
    round's agenda."""
    actors = []
    connections = rng.randint(3, 5)
    for index in range(connections):
        debugger = HostileDebugger(board.host, board.port, random.Random(rng.random()),
                                   spare_ping_backs=world.around_known)
        for _ in range(rng.choice((0, 1, 1, 1, 2))):
            inst_id = debugger.register(f"referee.hostile{index}")
            if inst_id is not None:
                world.add("inst", inst_id)
        closes_at = rng.randrange(MOVES) if rng.random() < 0.5 else None
        actors.append(Actor(debugger, world, random.Random(rng.random()), closes_at,
                            world.agenda(number, index, connections)))
    return actors


def honest_pulls(honest, world, pid, stop, faults):
    """The honest debugger pulls a small image now and then while the others
    act (what the program asks it for them is not its to pay); the first
    refusal goes to faults."""
    cpu0 = world.targets["cpu0"]
    while not stop.wait(1.0):
        answer = honest_answer(honest, honest.send(cpu0, "image_loadDataPull",
                                                   {"tag": 2, "rawAddr": 0x20000000, "rawSpaceId": 0}), pid)
        if not isinstance(answer, Response) and not honest_late(answer):
            faults.append(f"the honest debugger was refused an image_loadDataPull of {IMAGE_BYTES} bytes on cpu0 "
                          f"while the others acted: {answer}")
            return


def planned_rest(board, world, actors):
    """The share of the round's plan that connections closed by either side
    left undrawn, or drew without reaching its end, drawn by one more
    connection (added to actors)."""
    left = [actor for actor in actors if actor.planned_left()]
    if not left:
        return
    world.tried("plan", "drawn by a connection of its own")
    debugger = HostileDebugger(board.host, board.port, random.Random(len(actors)), spare_ping_backs=world.around_known)
    debugger.register("referee.rest")  # some openings act through an instance of their own
    actor = Actor(debugger, world, random.Random(len(left)), None,
                  ([call for other in left for call in other.calls],
                   [method for other in left for method in other.notified],
                   [opening for other in left for opening in other.openings + other.left_to_rest]))
    for other in left:
        other.calls, other.notified, other.openings, other.left_to_rest = [], [], [], []
    actors.append(actor)
    actor.play_planned()


def act(board, world, actors, honest):
    """Lets the actors make their moves; the faults fresh debuggers, probed
    one after another meanwhile, and the honest debugger meet."""
    stop, faults = threading.Event(), []
    threads = [threading.Thread(target=actor.play, args=(MOVES, stop), daemon=True) for actor in actors]
    pulls = threading.Thread(target=honest_pulls, args=(honest, world, board.process.pid, stop, faults), daemon=True)
    with Newcomers(board.host, board.port, world.targets["cpu0"]) as newcomers:
        for thread in threads + [pulls]:
            thread.start()
        clock = clock_of(board.process.pid)
        deadline = clock() + ACTING
        while clock() < deadline and any(thread.is_alive() for thread in threads):
            time.sleep(0.1)
        stop.set()
        for thread in threads + [pulls]:
            thread.join()
        planned_rest(board, world, actors)
    world.tried("newcomers probed while they acted", count=newcomers.probes)
    fault = newcomers.fault()
    return faults + ([fault + " (while the hostile connections acted)"] if fault else [])


def play_round(board, world, seed, number, base):
    """The faults of one round; base: the resident size to measure from,
    None to leave memory unmeasured."""
    rng = random.Random(f"{seed}:{number}")
    pid = board.process.pid
    new_lines(board)
    dmac = world.targets["DMA controller"]
    before = holdings(board.host, board.port, world.targets, dmac, PROXY_SOURCE_NAMES)
    calm = close_cost(board)
    honest = HostileDebugger(board.host, board.port, random.Random(rng.random()), rightly)
    world.honest = {"inst": honest.register(HONEST_NAME)}
    world.add("inst", world.honest["inst"])
    honest.call(1, "simulationTime_run", {})
    buffers = honest_buffers(honest, world, pid)
    buffer = buffers[-1] if buffers else None
    if buffer is not None:
        world.add("buf", buffer)
        world.honest["buf"] = buffer
    oracle = Oracle(honest, world)
    for ev_buf_id in buffers or ():
        oracle.adopt_buffer(dmac, ev_buf_id, "one it made before the others acted")
    trespasser = HostileDebugger(board.host, board.port, random.Random(rng.random()), rightly)
    Trespasser(trespasser, oracle).play()
    for _, es_id in oracle.streams:
        world.add("es", es_id)
        world.honest["es"] = es_id
    together = rng.random() < TOGETHER and ACTING_TOGETHER not in world.around_open
    world.focus = rng.choice([move for move, _ in Actor.MOVES]) if together else None
    if world.focus:
        world.tried("acting together", world.focus.__name__)
    actors = hostile_connections(board, world, rng, number)
    ledger = Ledger(board, world, random.Random(f"{seed}:{number}:ledger"))
    with PeakResident(pid) as peak:
        ledger.start()
        faults = act(board, world, actors, honest) + honest_faults(honest, world, buffer, pid, oracle) + \
            oracle.check() + ledger.faults()
        if buffer is not None:
            faults += ping_back_charged(honest, HONEST_LEFT, lambda request_id: honest_answer(honest, request_id, pid))
        debuggers = {f"hostile connection {index}": actor.debugger for index, actor in enumerate(actors)}
        debuggers["the honest debugger"] = honest
        debuggers["the trespasser"] = trespasser
        faults += drained(debuggers)
    faults += world.faults
    world.faults = []
    world.tried("close", "by the program", count=sum(debugger.closed_by_server for debugger in debuggers.values()))
    if base is not None:
        print(f"referee:   resident peak {(peak.peak - base) / MiB:.0f} MiB over its start", flush=True)
    if base is not None and peak.peak > base + HELD_BOUND:
        faults.append(f"resident memory reached {(peak.peak - base) / MiB:.0f} MiB over its start while the "
                      f"hostile connections acted (bound {HELD_BOUND // MiB} MiB)")
    faults += cost_faults(board, world, calm, memory_measured=base is not None)
    after = served(board.host, board.port, world.targets["cpu0"])
    if after:
        faults.append(after + " (once the hostile connections had closed)")
    for check in (lambda: stop_time(board.host, board.port), lambda: rests(pid),
                  lambda: None if base is None else memory_given_back(pid, base),
                  lambda: what_stays(before, holdings(board.host, board.port, world.targets, dmac,
                                                      PROXY_SOURCE_NAMES))):
        fault = check()
        if fault:
            faults.append(fault)
    lines = new_lines(board)
    fault = log_bounded(lines)
    if fault:
        faults.append(fault)
    if board.process.poll() is not None:
        time.sleep(1)  # the rest of a sanitizer's report
        lines += new_lines(board)
        faults.append(f"the program ended with status {board.process.returncode}")
    if faults:
        shown = lines[-12:] if board.process.poll() is None else lines[-60:]
        faults.append("the round's last lines of the program:\n    " + "\n    ".join(shown))
    return faults


def give_up(board, arguments, run):
    """Ends a run that has gone on past its last resort: names the round
    it was in and what the plan of the rounds begun has not drawn yet, then
    stops the program and the referee."""
    number = run.get("round")
    if number is None:
        where = "before its first round"
    else:
        missed = run["world"].missed(run["played"] + [number])
        where = f"in round {number}; " + (f"its plan has not drawn {', '.join(missed)}" if missed else
                                          "its plan was drawn")
    print(f"referee: seed {run['seed']}: still running after {arguments.last_resort:.0f} s, {where}", flush=True)
    if number is not None:
        print(f"replay the round alone: {replay_command(arguments, run['seed'], 1, number)}", flush=True)
    threading.excepthook = lambda failed: None  # the other threads' failures as the program goes are no news
    board.stop()
    os._exit(1)


def replay_command(arguments, seed, rounds, first_round):
    command = [sys.executable, os.path.relpath(__file__, ROOT), "--program", arguments.program,
               "--seed", str(seed), "--first-round", str(first_round), "--rounds", str(rounds),
               "--max-payload-mib", str(arguments.max_payload_mib)] + (
                   ["--shard", arguments.shard_text] if arguments.shard else []) + [
                   option for option, given in (("--around-known", arguments.around_known),
                                                ("--sanitized", arguments.sanitized)) if given] + (
                   ["--around-open", ",".join(arguments.around_open)] if arguments.around_open else [])
    return f"(cd {shlex.quote(ROOT)} && {shlex.join(command)})"


def shard(text):
    try:
        return share_of(text)
    except ValueError as wrong:
        raise argparse.ArgumentTypeError(str(wrong)) from None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", default=os.environ.get("ZRK_PROGRAM") or os.path.join(
        ROOT, "build", "gen", "ZRK_TQB2_Tessel_Z44_UVO"), help="the program to referee")
    parser.add_argument("--seed", default="126", help="a whole number, or 'random'")
    parser.add_argument("--shard", metavar="K/N", type=shard, default=None,
                        help="play the K-th (from 0) of N shards of the run: its plan cut in N parts and, of its "
                             "rounds, only those numbered K modulo N, which draw part K; at least one round (a run "
                             f"that is not sharded cuts its plan in {PLAN_PARTS} and plays at least as many rounds)")
    parser.add_argument("--first-round", type=int, default=None,
                        help="the number of the first round (by default 0, or K of a shard; a shard's must be K "
                             "modulo N)")
    parser.add_argument("--rounds", type=int, default=1000, help="at most so many rounds")
    parser.add_argument("--seconds", type=float, default=None, help="no round begins after so many seconds")
    parser.add_argument("--last-resort", type=float, default=None,
                        help="the run fails with its own words once it has gone on so many seconds, whatever it "
                             "waits for (below a timeout that would end it without them)")
    parser.add_argument("--max-payload-mib", type=int, default=56, help="the largest payload drawn")
    parser.add_argument("--sanitized", action="store_true",
                        help="the program is built with AddressSanitizer: its memory is not measured (the "
                             "sanitizer keeps freed memory), newcomers are given three times as long (it "
                             "works slower), its reports end it")
    parser.add_argument("--around-known", action="store_true",
                        help="steer clear of the ways in already known (ping backs answered with null or the "
                             "wrong type, long chains of pings back, many flushes of one buffer) to find others; "
                             "implies --around-open")
    parser.add_argument("--around-open", nargs="?", const=",".join(OPEN_WAYS), default="",
                        type=lambda text: [way for way in text.split(",") if way],
                        help="steer clear of the ways in found and not mended yet, to referee the rest of a program "
                             "that still has them: all of them, or those named, separated by commas: " +
                             ", ".join(repr(way) for way in OPEN_WAYS))
    arguments = parser.parse_args()
    unknown = set(arguments.around_open) - set(OPEN_WAYS)
    if unknown:
        parser.error(f"--around-open: no such way in: {', '.join(sorted(unknown))}")
    index, parts = arguments.shard or (None, PLAN_PARTS)
    arguments.shard_text = f"{index}/{parts}" if arguments.shard else None
    if arguments.first_round is None:
        arguments.first_round = index or 0
    elif index is not None and arguments.first_round % parts != index:
        parser.error(f"--first-round {arguments.first_round}: shard {index}/{parts} plays only rounds numbered "
                     f"{index} modulo {parts}")
    # Its rounds, and how many of them at least draw its whole plan.
    numbers = itertools.count(arguments.first_round, parts if arguments.shard else 1)
    planned_rounds = 1 if arguments.shard else parts
    seed = random.SystemRandom().randrange(1 << 32) if arguments.seed == "random" else int(arguments.seed)
    started = time.monotonic()
    print(f"referee: seed {seed}, program {arguments.program}", flush=True)
    board = BoardProgram(arguments.program)
    faults, played = [], []
    run = {"seed": seed, "played": played}
    overdue = threading.Timer(arguments.last_resort - (time.monotonic() - started), give_up,
                              (board, arguments, run)) if arguments.last_resort else None
    if overdue:
        overdue.daemon = True
        overdue.start()
    if arguments.sanitized:
        judge_sanitized()
    try:
        world = discover(board, arguments.max_payload_mib * MiB)
        world.around_known = arguments.around_known
        world.around_open = set(OPEN_WAYS if arguments.around_known else arguments.around_open)
        world.parts = parts
        run["world"] = world
        failure = served(board.host, board.port, world.targets["cpu0"])
        base = None if arguments.sanitized else resident_bytes(board.process.pid)
        for fault in (failure, stop_time(board.host, board.port), rests(board.process.pid)):
            if fault:
                faults.append("before any hostile connection: " + fault)
        # At least the rounds of the plan, however long they take.
        while not faults and len(played) < arguments.rounds and (
                arguments.seconds is None or time.monotonic() - started < arguments.seconds or
                len(played) < planned_rounds):
            number = next(numbers)
            round_started, run["round"] = time.monotonic(), number
            try:
                faults = play_round(board, world, seed, number, base)
            except AssertionError as unmet:  # a wait of a check that the program never met
                faults = [str(unmet)]
            print(f"referee: round {number} {'FAILED' if faults else 'held'} "
                  f"({time.monotonic() - round_started:.0f} s)", flush=True)
            played.append(number)
    finally:
        if overdue:
            overdue.cancel()
        board.stop()
    if "world" in locals():
        print("referee: coverage:", world.plan_report(played), *world.report(), sep="\n  ")
    if faults:
        failed = played[-1] if played else arguments.first_round
        print(f"referee: seed {seed}, round {failed}:", *faults, sep="\n  ")
        print(f"replay the run: {replay_command(arguments, seed, max(len(played), 1), arguments.first_round)}")
        print(f"replay the round alone: {replay_command(arguments, seed, 1, failed)}")
        return 1
    missed = world.missed(played)
    if missed:
        print(f"referee: seed {seed}: its {len(played)} rounds drew less than their plan: not {', '.join(missed)}")
        print(f"replay the run: {replay_command(arguments, seed, len(played), arguments.first_round)}")
        return 1
    print(f"referee: {len(played)} rounds held and drew their plan, seed {seed}" +
          (f", shard {arguments.shard_text}" if arguments.shard else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
