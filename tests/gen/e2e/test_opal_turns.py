"""Connections are served in turn: a newcomer's registration and ping wait
for about one request of each other connection, not for all that the others
queued before it, whether one debugger floods the simulation thread with
costly writes or 63 flood it with cheap pings; a raw image's load lets the
others be served between its pieces; and the loading debugger's own later
requests wait for its load, raw or ELF. Judged by the program's progress
meanwhile (the simulation thread's CPU, measured against what one of the
flood's requests costs it), never by the wall clock."""

import threading

import pytest

from board_program import CPU0, SECURE, settings, start_board  # noqa: F401 - start_board is a fixture
from hostile_debugger import request_template, with_id
from opal_program import simulation_thread_seconds
from progress import wait_on_progress
from test_hostile_files import elf
from zrkopal import OpalClient, U64Array

# The frame buffer: a device that takes each byte written as an access of
# its own, so that a byte-wide write of it all (a costly write) holds the
# simulation thread for some 0.2 s.
FRAME_BUFFER = 0x51000000
FRAME_BUFFER_BYTES = 0x140000
# Costly writes one debugger keeps queued: 15 MiB, within the 64 MiB of input
# a connection may have waiting. Behind all of them, each of the newcomer's
# round trips would wait for twelve.
WRITES_QUEUED = 12
# The newcomer's registration and its ping.
ROUND_TRIPS = 2
PEERS = 63  # with the newcomer, every connection the server takes
PINGS_EACH = 4000
# The flooders whose first request is a costly write, holding the simulation
# thread while the pings and the newcomer's registration queue.
GATES = 8
# The board's PSRAM (platform type 0), 16 MiB, and an image of 128 of the
# load's 64 KiB pieces for it: a write sent right behind the image reaches
# the program while it loads.
PSRAM = 0x21000000
PIECE_BYTES = 64 << 10
IMAGE_BYTES = 128 * PIECE_BYTES
# Platform type 2's extra PSRAM, filled by a raw image of zeros: a load of
# some seconds of the simulation thread's CPU, in 4096 pieces.
EXTRA_PSRAM = 0x81000000
EXTRA_PSRAM_BYTES = 256 << 20
# The simulation thread's CPU after which the load is under way.
LOAD_UNDER_WAY = 0.05


def costly_write(cpu0):
    """The bytes of a byte-wide write of the whole frame buffer (with_id
    gives it an id)."""
    return request_template(cpu0, "memory_write", {
        "spaceId": SECURE, "address": FRAME_BUFFER, "byteWidth": 1, "count": FRAME_BUFFER_BYTES,
        "data": U64Array([0] * (FRAME_BUFFER_BYTES // 8))})


class CostlyFlood:
    """One debugger that keeps WRITES_QUEUED costly writes queued, noting
    the simulation thread's CPU as each answer comes."""

    def __init__(self, board):
        self.pid = board.process.pid
        self.client = OpalClient(board.host, board.port, timeout=120)
        self.client.register("e2e.flooder")
        self.cpu0 = self.client.resolve(CPU0)
        self.template = costly_write(self.cpu0)
        self.answered_at = []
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
            self.answered_at.append(simulation_thread_seconds(self.pid))
            self._send()

    def answers(self):
        """How many of its writes have been answered."""
        return len(self.answered_at)

    def per_write(self):
        """The simulation thread's CPU for one write, from the first answer
        to the last."""
        spans = len(self.answered_at) - 1
        return (self.answered_at[-1] - self.answered_at[0]) / spans

    def stop(self):
        self.stopping.set()
        self.thread.join()
        self.client.close()


def test_a_newcomer_waits_for_one_of_a_flooders_costly_writes_at_a_time(start_board):
    board = start_board()
    pid = board.process.pid
    flood = CostlyFlood(board)
    try:
        wait_on_progress(lambda: len(flood.answered_at) >= 2 or not flood.thread.is_alive(), pid,
                         "the flood's first writes were not answered", progress=flood.answers)
        assert flood.thread.is_alive(), "the flood ended"
        with OpalClient(board.host, board.port, timeout=300) as newcomer:
            start = simulation_thread_seconds(pid)
            newcomer.register("e2e.newcomer")
            assert newcomer.call(flood.cpu0, "instance_ping", {"payload": 7}) == 7
            waited = simulation_thread_seconds(pid) - start
        measured = len(flood.answered_at)
        wait_on_progress(lambda: len(flood.answered_at) >= measured + 2, pid,
                         "the flood's writes were no longer answered", progress=flood.answers)
        assert flood.thread.is_alive(), "the flood ended"
    finally:
        flood.stop()
    per_write = flood.per_write()
    # Served in turn, each round trip waits for the write in progress and at
    # most one more; behind all that were queued, WRITES_QUEUED a round trip.
    assert waited < (2 * ROUND_TRIPS + 1) * per_write, \
        f"the newcomer's {ROUND_TRIPS} round trips waited {waited / per_write:.1f} of the flood's writes"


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
    pings = [b"".join(with_id(ping, client.inst_id << 32 | n) for n in range(2, PINGS_EACH + 2))
             for client in flooders]
    gates = flooders[:GATES]
    gate_write = costly_write(gates[0].resolve(CPU0))
    for gate in gates:
        gate.connection.send_bytes(with_id(gate_write, gate.inst_id << 32 | 1))
    for client, sent in zip(flooders, pings):
        client.connection.send_bytes(sent)
    with OpalClient(board.host, board.port, timeout=300) as newcomer:
        registration = newcomer.send_call(0, "instanceRegistry_registerInstance",
                                          {"instName": "e2e.newcomer", "channelId": 0, "uniquify": True})
        # The last gate still unanswered: at most one ping of each flooder
        # was answered between two gates, so nearly all are queued.
        assert gates[-1].connection.receive(0) is None, "the gates ended before the registration was queued"
        for gate in gates:
            assert gate.connection.receive(300)[1] == gate.inst_id << 32 | 1, "a gate's answer came not first"
        start = simulation_thread_seconds(pid)
        newcomer.inst_id = newcomer.wait_result(registration)["instId"]
        assert newcomer.call(0, "instance_ping", {"payload": 7}) == 7
        waited = simulation_thread_seconds(pid) - start
    faults = []
    readers = [threading.Thread(target=take_answers, args=(client, PINGS_EACH, faults)) for client in flooders]
    for reader in readers:
        reader.start()
    for reader in readers:
        reader.join()
    flood = simulation_thread_seconds(pid) - start
    for client in flooders:
        client.close()
    assert not faults, faults
    # Served in turn, the newcomer's two round trips take some 126 of the
    # flood's 252000 pings; behind all of them, the whole flood.
    assert waited < flood / 4, f"the newcomer was served after {waited:.2f} s of the flood's {flood:.2f} s of CPU"


def raw_image(path, address, size):
    """The arguments of a raw load of size bytes of zeros at address, from a
    file written at path."""
    with open(path, "wb") as zeros:
        zeros.truncate(size)
    return {"path": str(path), "rawAddr": address, "rawSpaceId": SECURE}


def elf_image(path, address, size):
    """The arguments of an ELF load whose one segment fills size bytes at
    address with zeros, from a file written at path."""
    path.write_bytes(elf([(address, size)]))
    return {"path": str(path)}


IMAGE_KINDS = pytest.mark.parametrize("image", [raw_image, elf_image], ids=["raw", "ELF"])


@IMAGE_KINDS
@pytest.mark.parametrize("method", ["image_loadFile", "image_loadData"])
def test_a_write_sent_behind_a_load_is_done_after_it(start_board, tmp_path, image, method):
    """One debugger sends an image's load, from a file or as data, and,
    without waiting for it, a write into the load's last piece: the write's
    bytes stay, and the answers come in the order sent."""
    board = start_board()
    load_args = image(tmp_path / "image", PSRAM, IMAGE_BYTES)
    if method == "image_loadData":
        load_args["data"] = (tmp_path / "image").read_bytes()
        del load_args["path"]
    with OpalClient(board.host, board.port, timeout=120) as client:
        client.register("e2e.loader")
        cpu0 = client.resolve(CPU0)
        address = PSRAM + IMAGE_BYTES - PIECE_BYTES + 0x100
        pattern = [0xFEEDFACE00000000 | n for n in range(4)]
        load = request_template(cpu0, method, load_args)
        write = request_template(cpu0, "memory_write", {
            "spaceId": SECURE, "address": address, "byteWidth": 8, "count": len(pattern),
            "data": U64Array(pattern)})
        ids = [client.inst_id << 32 | n for n in (1001, 1002)]
        client.connection.send_bytes(with_id(load, ids[0]) + with_id(write, ids[1]))
        answers = [client.connection.receive(120) for _ in ids]
        assert [words and (words[1], words[3]) for words in answers] == [(ids[0], 0), (ids[1], 0)], \
            f"answered (id, code): {[words and (hex(words[1]), hex(words[3])) for words in answers]}"
        read = client.call(cpu0, "memory_read", {"spaceId": SECURE, "address": address, "byteWidth": 8,
                                                 "count": len(pattern)})
    assert list(read["data"]) == pattern, "the load overwrote the write sent behind it"


def test_a_newcomer_is_served_between_the_pieces_of_a_raw_load(start_board, tmp_path):
    load_args = raw_image(tmp_path / "image", EXTRA_PSRAM, EXTRA_PSRAM_BYTES)
    board = start_board(*settings(**{"zrk_tqb2.platform_type": 2, "zrk_tqb2.extra_psram_size": EXTRA_PSRAM_BYTES}))
    pid = board.process.pid
    loader = board.client("e2e.loader")
    cpu0 = loader.resolve(CPU0)
    start = simulation_thread_seconds(pid)
    load = loader.send_call(cpu0, "image_loadFile", load_args)
    wait_on_progress(lambda: simulation_thread_seconds(pid) - start > LOAD_UNDER_WAY, pid, "the load did not start")
    waits = []
    with OpalClient(board.host, board.port, timeout=300) as newcomer:
        for round_trip in (lambda: newcomer.register("e2e.newcomer"),
                           lambda: newcomer.call(cpu0, "instance_ping", {"payload": 7})):
            before = simulation_thread_seconds(pid)
            round_trip()
            waits.append(simulation_thread_seconds(pid) - before)
    assert loader.wait_result(load, timeout=300) is None
    cost = simulation_thread_seconds(pid) - start
    # Served between the load's pieces of 64 KiB, each round trip waits for
    # one piece; behind the whole load, for what was left of it.
    assert max(waits) < cost / 4, \
        f"the newcomer's registration and ping waited {waits[0]:.2f} s and {waits[1]:.2f} s of the " \
        f"load's {cost:.2f} s of the simulation thread's CPU"
