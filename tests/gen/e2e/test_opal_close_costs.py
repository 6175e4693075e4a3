"""What a registering connection's close costs the program beside the
requests other debuggers are owed and the images listed for another
(test_opal_instance_costs.py: beside what they registered): the simulation
thread's CPU time for it, which a loaded machine does not stretch, stays
within a few times its calm cost."""

import random
import threading

from board_program import CPU0, SECURE, start_board  # noqa: F401 - start_board is a fixture
from hostile_cases import registered
from hostile_debugger import HostileDebugger, request_template, with_id
from opal_program import closes_handled, crowded_against_calm, simulation_thread_seconds
from progress import wait_on_progress
from zrkopal import OpalClient


ASKERS = 40
OWED_EACH = 16384  # all an asking connection may be owed
CLOSES = 100


def connect_and_close(board, closes):
    with OpalClient(board.host, board.port, timeout=30) as meter:
        meter.register("e2e.meter")
        started = simulation_thread_seconds(board.process.pid)
        for _ in range(closes):
            with OpalClient(board.host, board.port, timeout=30) as client:
                client.register("e2e.closer")
        closes_handled(meter)
        return (simulation_thread_seconds(board.process.pid) - started) / closes


def owe(asker, target, count):
    """count requests of the asker, all sent, to a target that never
    answers."""
    template = request_template(target, "instance_ping", {"payload": 1})
    caller = asker.caller() << 32
    batch = b"".join(with_id(template, caller | sequence) for sequence in range(1, count + 1))
    asker.connection.send_bytes(batch)


LISTED = 100000


def list_images(lister, target, count):
    """count empty raw loads on the target, each listed for the lister; the
    last one is waited for."""
    params = {"data": b"", "rawAddr": 0, "rawSpaceId": SECURE}
    template = request_template(target, "image_loadData", params)
    caller = lister.caller() << 32
    lister.connection.send_bytes(b"".join(with_id(template, caller | n) for n in range(1, count)))
    last = lister.send(target, "image_loadData", params, request_id=caller | count)
    assert lister.wait(last, timeout=300) is not None, "the last load was never answered"


def test_a_close_costs_what_the_closing_connection_holds(start_board):
    """A registering connect-and-close, calm and beside what other debuggers
    hold: 40 of them each owed all 16384 requests by one that never
    answers, and one with 100,000 images listed on cpu0. The simulation
    thread's time for it stays within a few times its calm cost."""
    def gather(board):
        lister = HostileDebugger(board.host, board.port, random.Random(0))
        registered(lister, "e2e.lister")
        with OpalClient(board.host, board.port, timeout=30) as client:
            client.register("e2e.resolver")
            cpu0 = client.resolve(CPU0)
        list_images(lister, cpu0, LISTED)
        silent = HostileDebugger(board.host, board.port, random.Random(0), lambda question: "never")
        registered(silent, "e2e.silent")
        askers = []
        for n in range(ASKERS):
            asker = HostileDebugger(board.host, board.port, random.Random(n))
            registered(asker, f"e2e.asker{n}")
            askers.append(asker)
        senders = [threading.Thread(target=owe, args=(asker, silent.caller(), OWED_EACH)) for asker in askers]
        for sender in senders:
            sender.start()
        for sender in senders:
            sender.join()
        wait_on_progress(lambda: silent.policies["never"] >= ASKERS * OWED_EACH, board.process.pid,
                         f"only {silent.policies['never']} requests reached the silent debugger",
                         progress=lambda: silent.policies["never"])

    costs = crowded_against_calm(start_board, lambda board: connect_and_close(board, CLOSES), gather)
    assert costs.ratio <= 3, \
        f"a connect-and-close costs the simulation thread {costs.crowded * 1e6:.0f} us beside " \
        f"{ASKERS * OWED_EACH} requests owed to others and {LISTED} images listed, " \
        f"{costs.calm * 1e6:.0f} us calm: {costs}"
