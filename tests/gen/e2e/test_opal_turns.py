"""Connections are served in turn, and one request's work is bounded before
others are served: a newcomer's registration and ping wait for about one
request of each other connection, not for all that the others queued
before it, and are served within the README's 2 s whether one debugger
floods the simulation thread with byte-wide 16 MiB writes where nothing
answers or 63 flood it with cheap pings. Judged by the program's progress
meanwhile (the flooders' requests it answered, the simulation thread's
CPU), never by the wall clock."""

import threading

from board_program import CPU0, SECURE, start_board  # noqa: F401 - start_board is a fixture
from hostile_debugger import request_template, with_id
from opal_program import simulation_thread_seconds
from progress import wait_on_progress
from zrkopal import OpalClient, U64Array

MiB = 1 << 20
# cpu0's secure view has nothing at this address: every byte written there is
# an access that fails.
HOLE = 0x70000000
# A byte-wide write of 16 MiB into the hole: 16 Mi elements that fail, some
# 1.5 s of the simulation thread were each a failed access of its own.
WRITE_BYTES = 16 * MiB
# Writes one debugger keeps queued: 48 MiB, within the 64 MiB of input a
# connection may have waiting.
WRITES_QUEUED = 3
# The README: a newcomer is served within 2 s whatever up to 63 other local
# peers do.
SERVED_WITHIN = 2.0
# The newcomer's registration and its ping.
ROUND_TRIPS = 2
PEERS = 63  # with the newcomer, every connection the server takes
PINGS_EACH = 4000


def hole_write(cpu0, size):
    """The bytes of a byte-wide write of size bytes into the hole (with_id
    gives it an id)."""
    return request_template(cpu0, "memory_write", {
        "spaceId": SECURE, "address": HOLE, "byteWidth": 1, "count": size, "data": U64Array([0] * (size // 8))})


class CostlyFlood:
    """One debugger that keeps WRITES_QUEUED byte-wide writes into the hole
    queued, counting their answers."""

    def __init__(self, board):
        self.client = OpalClient(board.host, board.port, timeout=120)
        self.client.register("e2e.flooder")
        self.cpu0 = self.client.resolve(CPU0)
        self.template = hole_write(self.cpu0, WRITE_BYTES)
        self.answered = 0
        self.sent = 0
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _send(self):
        self.sent += 1
        self.client.connection.send_bytes(with_id(self.template, self.client.inst_id << 32 | self.sent))

    def _run(self):
        for _ in range(WRITES_QUEUED):
            self._send()
        while not self.stopping.is_set():
            if self.client.connection.receive(1) is None:
                continue
            self.answered += 1
            self._send()

    def stop(self):
        self.stopping.set()
        self.thread.join()
        self.client.close()


def test_a_newcomer_is_served_within_2_s_beside_a_flooders_costly_writes(start_board):
    board = start_board()
    pid = board.process.pid
    flood = CostlyFlood(board)
    try:
        wait_on_progress(lambda: flood.answered >= WRITES_QUEUED, pid, "the flood's first writes were not answered")
        with OpalClient(board.host, board.port, timeout=300) as newcomer:
            start = simulation_thread_seconds(pid)
            newcomer.register("e2e.newcomer")
            assert newcomer.call(flood.cpu0, "instance_ping", {"payload": 7}) == 7
            waited = simulation_thread_seconds(pid) - start
        assert flood.thread.is_alive(), "the flood ended"
    finally:
        flood.stop()
    # Served in turn, each round trip waits for the write in progress and one
    # more: four writes at most, each a few milliseconds as a write over the
    # hole costs a failed access per page, not per byte.
    assert waited < SERVED_WITHIN, \
        f"the newcomer's {ROUND_TRIPS} round trips waited {waited:.2f} s of the simulation thread's CPU"


def take_answers(client, count, faults):
    """Reads the answers to the client's pings, ids 2 on, which come in
    its order."""
    for n in range(2, count + 2):
        words = client.connection.receive(120)
        if words is None or words[1] != client.inst_id << 32 | n:
            faults.append(f"{client.inst_name}: request {n} answered {words and hex(words[1])}")
            return


def test_a_newcomer_waits_for_one_ping_of_each_of_63_flooders_at_a_time(start_board):
    board = start_board()
    pid = board.process.pid
    flooders = []
    for index in range(PEERS):
        client = OpalClient(board.host, board.port, timeout=120)
        client.register(f"e2e.pinger{index}")
        flooders.append(client)
    ping = request_template(0, "instance_ping", {"payload": 1})
    # The pings come in faster than the simulation thread answers them: the
    # newcomer's registration finds most of them queued.
    began = simulation_thread_seconds(pid)
    for client in flooders:
        client.connection.send_bytes(b"".join(with_id(ping, client.inst_id << 32 | n)
                                              for n in range(2, PINGS_EACH + 2)))
    with OpalClient(board.host, board.port, timeout=300) as newcomer:
        start = simulation_thread_seconds(pid)
        newcomer.register("e2e.newcomer")
        assert newcomer.call(0, "instance_ping", {"payload": 7}) == 7
        waited = simulation_thread_seconds(pid) - start
    faults = []
    readers = [threading.Thread(target=take_answers, args=(client, PINGS_EACH, faults)) for client in flooders]
    for reader in readers:
        reader.start()
    for reader in readers:
        reader.join()
    flood = simulation_thread_seconds(pid) - began
    for client in flooders:
        client.close()
    assert not faults, faults
    # Served in turn, the newcomer's two round trips take some 250 of the
    # flood's 252000 pings; behind all that were queued, most of the flood.
    assert waited < flood / 4, f"the newcomer was served after {waited:.2f} s of the flood's {flood:.2f} s of CPU"
