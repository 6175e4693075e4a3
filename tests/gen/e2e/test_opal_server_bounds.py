"""The debug server's bounds tried as hostile local peers would, with real
sockets and the program's resident memory measured: connections that drained
large answers keep at most the spare blocks' bound after, and nothing once
closed, a debugger that reads the same block after a pause finds its memory
in place, peers that read nothing of busy event
streams stay within the bound over all connections, peers that read nothing
are closed before a peer that reads, messages peers sent before they closed
stay within the bound while the program does not take them, a debugger that
leaves the program's questions unanswered holds its thread only for the time
it has to answer, and connections that stall or trickle before registering
do not lock a debugger out. Each test runs the whole board with its default
limits (64 connections, 256 MiB over all connections, 10 s for a stalled
message, 30 s to register, 5 s to answer), but for those that raise the time
to answer."""

import contextlib
import re
import select
import socket
import struct
import subprocess
import sys
import threading
import time

import pytest

from board_program import BOARD, CPU0, SECURE, start_board  # noqa: F401 - start_board is a fixture
from opal_program import new_lines, resident_bytes
from progress import LOOK_EVERY, clock_of, let_pass, wait_on_progress
from zrkopal import ErrorResponse, Notification, OpalError, Request, Response, decode, encode
from zrkopal.connection import ConnectionClosed
from zrkopal.errors import code_name

MiB = 1 << 20
BOUND = 256 * MiB  # over all connections
# What the spare blocks of all connections together keep: at most 64 MiB in
# the program and as many in the processor-model library, which serves cpu0.
SPARES = 2 * 64 * MiB
SPARE_IDLE = 5  # seconds after which a spare that no connection keeps goes back
SLACK = 64 * MiB  # what the program may take beyond its base and the bound
# A 16 MiB stretch of cpu0's secure view that reads (the largest memory_read).
READ_BASE = 0x60000000
READ_STALLED = 30  # seconds of the program's time a reader waits for the next bytes of its answers
CLOSING = r"^Opal debug server: closing connection from 127\.0\.0\.1:(\d+): "
CLOSED_BY_THE_BOUND = re.compile(CLOSING + "all connections together kept more than 256 MiB")
DROPPED_AFTER_CLOSE = re.compile(
    r"^Opal debug server: dropping the messages of the closed connection from 127\.0\.0\.1:\d+: ")
DMAC = f"component.{BOARD}.zrk_tqb2.tqb2_uvo_dmac"
# The controller's register bank: each read of a register is an event of
# its RegisterRead source, with the register's fields as text.
DMAC_BASE, DMAC_WORDS = 0x40025000, 2048


def settled_resident(pid, below, rest=10):
    """The resident size once it falls below `below`, or the last one seen
    once the program has used less than a fifth of a core over `rest`
    seconds of its clock, or worked ten times as long (wait_on_progress,
    whose failure the caller's check of the size replaces): what it frees
    goes back a little after (the heap's trims, spare blocks idle for 5 s),
    and a loaded machine slows the work that frees it, the delivery of what
    peers left among others, without stopping it."""
    with contextlib.suppress(AssertionError):
        wait_on_progress(lambda: resident_bytes(pid) < below, pid, "the memory going back", stalled=rest)
    return resident_bytes(pid)


class PeakResident:
    """The largest resident size of a process while the block runs."""

    def __init__(self, pid):
        self.pid, self.peak, self._done = pid, 0, threading.Event()

    def __enter__(self):
        self._thread = threading.Thread(target=self._sample, daemon=True)
        self._thread.start()
        return self

    def _sample(self):
        while not self._done.is_set():
            self.peak = max(self.peak, resident_bytes(self.pid))
            time.sleep(0.02)

    def __exit__(self, *exc):
        self._done.set()
        self._thread.join()
        self.peak = max(self.peak, resident_bytes(self.pid))


class RawDebugger:
    """A registered client that asks cpu0 for memory_read answers and reads
    them as bytes, without decoding them, or reads nothing at all."""

    def __init__(self, board, name, receive_buffer=None):
        self.client, self.name, self.pid = board.client(name), name, board.process.pid
        found = [info["instId"] for info in self.client.list_instances(prefix=CPU0) if info["instName"] == CPU0]
        self.cpu0 = found[0]
        self.sock = self.client.connection.sock
        if receive_buffer:
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
        self.sequence = 1000

    def ask(self, byte_count):
        self.sequence += 1
        request = Request(self.client.inst_id << 32 | self.sequence, self.cpu0, "memory_read",
                          {"spaceId": SECURE, "address": READ_BASE, "byteWidth": 4, "count": byte_count // 4})
        self.client.connection.send(encode(request))

    def read_answers(self, count):
        """Reads count messages, for as long as bytes of them come: the
        read fails once READ_STALLED seconds of the program's time bring
        none, busy as it may be, and once three times that have passed
        however many came. The size of each in bytes."""
        sizes, header, left, read = [], b"", 0, 0
        scratch = bytearray(1 << 20)

        def step():
            nonlocal header, left, read
            if not select.select([self.sock], [], [], LOOK_EVERY)[0]:
                return
            if left:
                got = self.sock.recv_into(scratch, min(left, len(scratch)))
                left -= got
            else:
                chunk = self.sock.recv(8 - len(header))
                header, got = header + chunk, len(chunk)
                if len(header) == 8:
                    sizes.append(8 * (struct.unpack("<Q", header)[0] & ((1 << 48) - 1)))
                    header, left = b"", sizes[-1] - 8
            if not got:
                raise ConnectionClosed("the server closed the connection")
            read += got

        wait_on_progress(lambda: len(sizes) == count and not left, self.pid,
                         f"{self.name}: the rest of its answers did not come", stalled=READ_STALLED,
                         step=step, progress=lambda: read, limit=3 * READ_STALLED, look_every=0)
        return sizes

    def close(self):
        self.client.close()


def base_resident(board):
    """The program's resident size with one debugger served one answer."""
    warm = RawDebugger(board, "e2e.warm")
    warm.ask(4096)
    warm.read_answers(1)
    let_pass(board.process.pid, 0.5)
    return resident_bytes(board.process.pid)


def minor_faults(pid):
    """The process's page faults that needed no read so far (minflt)."""
    with open(f"/proc/{pid}/stat") as stat:
        return int(stat.read().rpartition(")")[2].split()[7])


def test_drained_connections_give_their_memory_back(start_board):
    board = start_board()
    base = base_resident(board)
    debuggers = [RawDebugger(board, f"e2e.reader{n}") for n in range(6)]
    for debugger in debuggers:
        for _ in range(3):
            debugger.ask(16 * MiB)
    for debugger in debuggers:
        assert min(debugger.read_answers(3)) > 16 * MiB
    # Nothing waits for them now; they stay open and keep their spares.
    drained = settled_resident(board.process.pid, base + SPARES + 32 * MiB)
    assert drained < base + SPARES + 32 * MiB, f"{(drained - base) / MiB:.0f} MiB above the base"
    for debugger in debuggers:
        debugger.close()
    closed = settled_resident(board.process.pid, base + 32 * MiB)
    assert closed < base + 32 * MiB, f"{(closed - base) / MiB:.0f} MiB above the base once closed"


def test_a_debugger_that_reads_the_same_block_after_a_pause_finds_its_memory_in_place(start_board):
    board = start_board()
    pid = board.process.pid
    reader = RawDebugger(board, "e2e.reader")
    for _ in range(2):
        reader.ask(16 * MiB)
        reader.read_answers(1)
    let_pass(pid, SPARE_IDLE + 2)
    before = minor_faults(pid)
    reader.ask(16 * MiB)
    reader.read_answers(1)
    # Its blocks mapped afresh would fault 4096 pages in for each 16 MiB, and
    # a read takes about three (11,000 faults and more); what else the
    # process does meanwhile (its heap, the simulation) faults a few more.
    faults = minor_faults(pid) - before
    assert faults < 4096, f"{faults} page faults for a read after a pause"
    kept = resident_bytes(pid)
    reader.close()
    closed = settled_resident(pid, kept - 16 * MiB)
    assert closed < kept - 16 * MiB, f"{(kept - closed) / MiB:.0f} MiB given back at the close"


def test_peers_that_read_nothing_of_busy_event_streams_stay_within_the_bound(start_board):
    board = start_board()
    pid = board.process.pid
    base = base_resident(board)
    driver = board.guest("e2e.driver")
    deaf = []
    for n in range(16):
        client = board.client(f"e2e.deaf{n}")
        client.connection.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        dmac = [info["instId"] for info in client.list_instances(prefix=DMAC) if info["instName"] == DMAC][0]
        for _ in range(2):
            client.subscribe(dmac, "RegisterRead", "ec_register_read")
        deaf.append(client)
    # The driver reads the controller's registers until the streams of the
    # deaf ones have passed the bound over all connections a few times, the
    # program has passed the memory it may take, or time is up.
    closed, clock = 0, clock_of(pid)
    deadline = clock() + 30
    with PeakResident(pid) as peak:
        while closed < 3 and peak.peak < base + BOUND + SLACK and clock() < deadline:
            driver.read(DMAC_BASE, DMAC_WORDS)
            closed += sum(1 for line in new_lines(board) if CLOSED_BY_THE_BOUND.match(line))
    assert peak.peak < base + BOUND + SLACK, f"peak {(peak.peak - base) / MiB:.0f} MiB above the base"
    assert closed > 0, "the streams never reached the bound"
    for client in deaf:
        client.close()
    after = settled_resident(pid, base + 32 * MiB, rest=15)
    assert after < base + 32 * MiB, f"{(after - base) / MiB:.0f} MiB above the base after they closed"


def test_peers_that_read_nothing_go_before_a_peer_that_reads(start_board):
    board = start_board()
    pid = board.process.pid
    base = base_resident(board)
    # A small window keeps much of each answer waiting in the program while
    # the reader takes it: more than any deaf one keeps.
    reader = RawDebugger(board, "e2e.reader", receive_buffer=16384)
    with PeakResident(pid) as peak:
        deaf = [RawDebugger(board, f"e2e.deaf{n}", receive_buffer=4096) for n in range(60)]
        for debugger in deaf:
            debugger.ask(8 * MiB)
        # The answers the deaf ones will never read take the bound; a reader
        # asking for more is served all the same, three times.
        for _ in range(3):
            reader.ask(16 * MiB)
            assert reader.read_answers(1)[0] > 16 * MiB
    assert peak.peak < base + BOUND + SLACK, f"peak {(peak.peak - base) / MiB:.0f} MiB above the base"
    for debugger in deaf:
        debugger.close()
    # The reader keeps its spare blocks while it is connected.
    reader.close()
    after = settled_resident(pid, base + 32 * MiB)
    assert after < base + 32 * MiB, f"{(after - base) / MiB:.0f} MiB above the base after they closed"


class NestingBlocker:
    """A debugger that keeps the simulation thread from delivering any
    notification: it makes an event buffer on the DMA controller whose
    callbacks it asks to be waited for, asks for flushes of it and leaves
    their callbacks unanswered, so that each flush waits inside the one
    before, until the thread refuses the next request as blocked. answer()
    lets it go on; so does the time the program gives it to answer, unless
    the test raises it."""

    ATTEMPTS = 100
    E_UNKNOWN_EVENT_SOURCE = 0xE104

    def __init__(self, board, target):
        self.client = board.client("e2e.blocker")
        own, connection = self.client.inst_id, self.client.connection
        buffer = self.client.call(target, "eventBuffer_create", {"eventStreamInfos": [], "syncEbc": True})
        for n in range(1, self.ATTEMPTS + 1):
            connection.send(encode(Request(own << 32 | n, target, "eventBuffer_flush",
                                           {"evBufId": buffer["evBufId"]})))
        self.questions = []
        while True:
            message = self._next()
            if isinstance(message, ErrorResponse):
                assert code_name(message.code) == "E_not_supported_while_instance_is_blocked", message
                break
            self.questions.append(message.id)
        self.refused = message.id & 0xFFFFFFFF

    def _next(self):
        words = self.client.connection.receive(30)
        assert words is not None, "the blocker heard nothing for 30 s"
        return decode(words)

    def answer(self):
        """Answers each callback with an error, and waits until every flush
        that waited has been answered."""
        for question in reversed(self.questions):
            self.client.connection.send(encode(ErrorResponse(question, self.E_UNKNOWN_EVENT_SOURCE,
                                                                 "e2e: not taken")))
        self.waited_answers()

    def waited_answers(self):
        """Waits for the answers to the flushes that waited for their
        callback; the code of each, by flush."""
        codes = {}
        while len(codes) < self.refused - 1:
            message = self._next()
            if isinstance(message, (Response, ErrorResponse)) and message.id & 0xFFFFFFFF < self.refused:
                codes[message.id & 0xFFFFFFFF] = (code_name(message.code) if isinstance(message, ErrorResponse)
                                                   else "E_ok")
        return codes


# The blocker must hold the thread while these tests run: the time it has to
# answer the program's questions is raised well past them.
PATIENT = {"GLW_RVX_OPAL_ANSWER_MS": "600000"}
# One blocker nests only its share, half of the depth the others leave: four
# together take the 30 levels where the thread waits for debuggers (16, 8, 4
# and 2), and it takes no peer's notification until they answer; the two
# levels above serve requests only.
FILLING_BLOCKERS = 4


def filling_blockers(board, target):
    return [NestingBlocker(board, target) for _ in range(FILLING_BLOCKERS)]


def answer_all(blockers):
    """The innermost first: each waits for its own flushes to unwind."""
    for blocker in reversed(blockers):
        blocker.answer()


def test_messages_of_closed_connections_stay_within_the_bound_while_not_taken(start_board):
    board = start_board(env=PATIENT)
    pid = board.process.pid
    base = base_resident(board)
    dmac = board.client("e2e.finder").resolve(DMAC)
    blockers = filling_blockers(board, dmac)
    # Peers that each leave 40 MiB of notifications to the controller, which
    # the program does not take now, and 16 MiB of a 32 MiB message begun,
    # and close at once: 560 MiB in all.
    note = b"".join(struct.pack("<Q", word)
                    for word in encode(Notification(dmac, "e2e_backlog", {"pad": "x" * MiB})))
    begun = struct.pack("<Q", 0xE020000000000000 | (32 * MiB // 8)) + bytes(16 * MiB)
    dropped = 0
    with PeakResident(pid) as peak:
        for _ in range(10):
            with socket.create_connection((board.host, board.port), timeout=30) as peer:
                for _ in range(40):
                    peer.sendall(note)
                peer.sendall(begun)
            dropped += sum(1 for line in new_lines(board) if DROPPED_AFTER_CLOSE.match(line))
        let_pass(pid, 1)
        dropped += sum(1 for line in new_lines(board) if DROPPED_AFTER_CLOSE.match(line))
    assert peak.peak < base + BOUND + SLACK, f"peak {(peak.peak - base) / MiB:.0f} MiB above the base"
    assert dropped > 0, "no line told of messages dropped"
    # Once the thread goes on, a debugger is served after what is left.
    answer_all(blockers)
    debugger = board.client("e2e.debugger")
    assert debugger.call(0, "instance_ping", {"payload": 7}) == 7
    after = settled_resident(pid, base + 32 * MiB, rest=15)
    assert after < base + 32 * MiB, f"{(after - base) / MiB:.0f} MiB above the base once delivered"


def test_input_not_yet_delivered_counts_the_memory_it_takes(start_board):
    board = start_board(env=PATIENT)
    pid = board.process.pid
    base = base_resident(board)
    dmac = board.client("e2e.finder").resolve(DMAC)
    blockers = filling_blockers(board, dmac)
    # The shortest notifications, 64 bytes each, sent until the program
    # stops reading them: the memory they take is what its 64 MiB count.
    # The peer's share of the nested thread still delivers some, so the
    # program may go on reading slowly: the peer sends for at most 20 s,
    # within the 30 s an unregistered connection is given.
    note = b"".join(struct.pack("<Q", word) for word in encode(Notification(dmac, "e", {}))) * 4096
    peer = socket.create_connection((board.host, board.port), timeout=2)
    deadline = time.monotonic() + 20
    with PeakResident(pid) as peak, contextlib.suppress(socket.timeout):
        for _ in range(100 * MiB // len(note)):
            peer.sendall(note)
            if time.monotonic() > deadline:
                break
    assert peak.peak < base + 64 * MiB + SLACK, f"peak {(peak.peak - base) / MiB:.0f} MiB above the base"
    answer_all(blockers)
    peer.close()
    after = settled_resident(pid, base + 32 * MiB, rest=15)
    assert after < base + 32 * MiB, f"{(after - base) / MiB:.0f} MiB above the base once delivered"


# The C library's allocator reserves each arena other than the main heap as
# 64 MiB of address space aligned to its size, the part in use readable.
ARENA_SPAN = 64 * MiB


def thread_arenas(pid):
    """Start addresses of the allocator's arenas other than the main heap:
    an anonymous writable mapping at a multiple of the span, which with the
    inaccessible rest reserved right after it spans exactly that."""
    with open(f"/proc/{pid}/maps") as maps:
        regions = [line.split() for line in maps]
    arenas = []
    for index, fields in enumerate(regions):
        start, end = (int(bound, 16) for bound in fields[0].split("-"))
        if start % ARENA_SPAN or not fields[1].startswith("rw") or len(fields) > 5:
            continue
        if index + 1 < len(regions) and regions[index + 1][1].startswith("---"):
            rest_start, rest_end = (int(bound, 16) for bound in regions[index + 1][0].split("-"))
            if rest_start == end:
                end = rest_end
        if end - start == ARENA_SPAN:
            arenas.append(start)
    return arenas


def test_every_thread_of_the_program_allocates_from_the_one_heap_its_trims_reach(start_board):
    # What the debug server's thread takes for a peer's input, freed, must go
    # back once the heap is trimmed: the free top of a thread's own arena
    # never does, which kept a burst of input resident at random. A number of
    # arenas the user set stands, so the test's own is not passed on.
    board = start_board(env={"MALLOC_ARENA_MAX": None, "GLIBC_TUNABLES": None})
    debugger = board.client("e2e.debugger")
    for payload in range(100):
        assert debugger.call(0, "instance_ping", {"payload": payload}) == payload
    assert thread_arenas(board.process.pid) == []


ANSWER_BOUND = 5  # seconds a debugger has to answer a request the program waits for


def test_a_debugger_that_never_answers_holds_the_simulation_thread_only_within_the_bound(start_board):
    board = start_board()
    dmac = board.client("e2e.finder").resolve(DMAC)
    blocker = NestingBlocker(board, dmac)
    # The bound is read on the wall clock by the program, which a loaded
    # machine does not make shorter: the program's time is no longer.
    clock = clock_of(board.process.pid)
    started = clock()
    # Refused while the blocker holds the thread, tried again at once.
    while True:
        try:
            debugger = board.client("e2e.debugger")
            assert debugger.call(dmac, "instance_ping", {"payload": 9}) == 9
            break
        except OpalError as refused:
            assert code_name(refused.code) == "E_not_supported_while_instance_is_blocked", refused
            assert clock() - started < ANSWER_BOUND + 30, "the debugger was never served"
            time.sleep(0.2)
    took = clock() - started
    assert took <= ANSWER_BOUND + 2, f"served after {took:.1f} s of the program's time"
    # Each flush that waited for its callback is answered once the callback's
    # time has passed, and the thread serves the others again.
    codes = blocker.waited_answers()
    assert set(codes.values()) == {"E_ok"}, codes
    assert debugger.call(0, "instance_ping", {"payload": 3}) == 3


def stalling(sock):
    """Half a message header, then nothing."""
    sock.sendall(struct.pack("<I", 0x00000004))


class Attackers:
    """Unregistered connections that each keep doing one thing, opening a
    closed one again at once: "half header" sends half a message header
    once, "trickle" one byte of a header every 4 s (under the 10 s stall
    limit), "whole messages" a complete junk notification at once and every
    4.9 s (under the 5 s a registration has to be answered)."""

    HEADER = struct.pack("<Q", 0xE020000000000400)
    JUNK = b"".join(struct.pack("<Q", word) for word in encode(Notification(0, "e2e_junk", {})))
    PERIODS = {"half header": None, "trickle": 4.0, "whole messages": 4.9}

    def __init__(self, board, attack, count=64):
        self.address, self.attack = (board.host, board.port), attack
        self.period = self.PERIODS[attack]
        self.entries = [self._open() for _ in range(count)]
        self._done = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _open(self):
        sock = socket.create_connection(self.address, timeout=5)
        entry = [sock, 0, time.monotonic()]
        self._act(entry)
        return entry

    def _act(self, entry):
        sock, sent, _ = entry
        if self.attack == "whole messages":
            sock.sendall(self.JUNK)
        elif self.attack == "half header":
            sock.sendall(self.HEADER[:4])
        elif sent < len(self.HEADER):
            sock.sendall(self.HEADER[sent:sent + 1])
        entry[1] += 1
        entry[2] = time.monotonic() + (self.period or float("inf"))

    def _run(self):
        while not self._done.wait(0.05):
            for index, entry in enumerate(self.entries):
                try:
                    closed = _closed(entry[0])
                    if not closed and time.monotonic() >= entry[2]:
                        self._act(entry)
                except OSError:
                    closed = True
                if closed:
                    entry[0].close()
                    try:
                        self.entries[index] = self._open()
                    except OSError:
                        pass

    def close(self):
        self._done.set()
        self._thread.join()
        for entry in self.entries:
            entry[0].close()


def _closed(sock):
    sock.setblocking(False)
    try:
        return sock.recv(1) == b""
    except BlockingIOError:
        return False
    except OSError:
        return True
    finally:
        sock.setblocking(True)


def served_within(board, seconds):
    """How long a debugger that connects and registers at once took to be
    served, trying once a second; None when it was not within seconds (of
    the program's time, as the result)."""
    clock = clock_of(board.process.pid)
    started = clock()
    while clock() - started < seconds:
        try:
            client = board.client("e2e.debugger")
            assert client.call(0, "instance_ping", {"payload": 9}) == 9
            return clock() - started
        except (ConnectionClosed, ConnectionResetError, TimeoutError, BrokenPipeError):
            time.sleep(1)
    return None


SERVED_WITHIN = 2  # seconds, for a debugger that connects and registers at once


def assert_served(waits):
    """Every attempt was served, all but one within SERVED_WITHIN: peers
    that keep a debugger out hold back every attempt, a loaded machine now
    and then one."""
    late = [took for took in waits if took is None or took > SERVED_WITHIN]
    assert None not in waits and len(late) <= 1, waits


@pytest.mark.parametrize("attack", ["half header", "trickle", "whole messages"])
def test_unregistered_connections_do_not_lock_a_debugger_out(start_board, attack):
    board = start_board()
    idle = board.client("e2e.idle")
    attackers = Attackers(board, attack)
    let_pass(board.process.pid, 1)
    # Within the 10 s stall limit and the 5 s of a registration, which
    # before would have made the room; each debugger stays.
    assert_served([served_within(board, 6) for _ in range(3)])
    # The registered idle debugger is a user, kept.
    assert idle.call(0, "instance_ping", {"payload": 3}) == 3
    attackers.close()


@pytest.mark.parametrize("attack", ["half header", "whole messages"])
def test_a_debugger_takes_the_last_slot_from_reconnecting_peers(start_board, attack):
    board = start_board()
    holders = [board.client(f"e2e.holder{n}") for n in range(63)]
    attackers = Attackers(board, attack, count=4)
    let_pass(board.process.pid, 1)
    waits = []
    for _ in range(3):
        waits.append(served_within(board, 6))
        if waits[-1] is None:
            break
        # Its slot goes back to the peers that reconnect at once.
        board.clients.pop().close()
        let_pass(board.process.pid, 0.5)
    assert_served(waits)
    assert all(holder.call(0, "instance_ping", {"payload": 1}) == 1 for holder in holders)
    attackers.close()


def wire(message):
    return b"".join(struct.pack("<Q", word) for word in encode(message))


# Peers that each connect, send one whole message and close at once, again
# and again until ended; run as a process with arguments host, port, threads
# and the message in hex.
CLOSE_AT_ONCE = """
import socket, sys, threading
host, port, threads, message = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), bytes.fromhex(sys.argv[4])
def storm():
    while True:
        try:
            with socket.create_connection((host, port), timeout=5) as peer:
                peer.sendall(message)
        except OSError:
            pass
for _ in range(threads - 1):
    threading.Thread(target=storm, daemon=True).start()
storm()
"""
ONE_MESSAGE = {
    "junk": wire(Notification(0, "e2e_junk", {})),
    "registration": wire(Request(1, 0, "instanceRegistry_registerInstance",
                                 {"instName": "e2e.storm", "channelId": 0, "uniquify": True})),
}


@pytest.mark.parametrize("message, processes, threads, holders", [
    ("junk", 1, 64, 0),
    ("registration", 1, 64, 0),
    ("junk", 8, 1, 0),
    ("registration", 8, 1, 0),
    ("registration", 1, 4, 60),
], ids=["junk from threads", "registrations from threads", "junk from processes",
        "registrations from processes", "registrations beside 60 debuggers"])
def test_peers_that_send_one_message_and_close_at_once_do_not_lock_a_debugger_out(
        start_board, message, processes, threads, holders):
    board = start_board()
    kept = [board.client(f"e2e.holder{n}") for n in range(holders)]
    storm = [subprocess.Popen([sys.executable, "-c", CLOSE_AT_ONCE, board.host, str(board.port), str(threads),
                               ONE_MESSAGE[message].hex()]) for _ in range(processes)]
    try:
        let_pass(board.process.pid, 1)
        waits = []
        for _ in range(5):
            waits.append(served_within(board, 6))
            # The debugger gives its slot back.
            for debugger in board.clients[holders:]:
                debugger.close()
            del board.clients[holders:]
        assert_served(waits)
    finally:
        for peer in storm:
            peer.kill()
            peer.wait()
    assert all(holder.call(0, "instance_ping", {"payload": 1}) == 1 for holder in kept)
