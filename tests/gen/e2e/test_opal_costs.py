"""What a debugger's request, its close and its junk cost the program, each
measured as the program meets it: the resident peak a raw image pull causes
beside the image and the lines one debugger's notifications write, whatever
the number of instances (test_opal_close_costs.py and
test_opal_instance_costs.py: what a close costs).
Each bound is a count or the program's own CPU time, which a loaded machine
does not stretch: the faults cost hundreds of MiB, ten times the calm cost,
or a line for each of the board's instances."""

import random
import re
import struct
import time

import pytest

from board_program import CPU0, NON_SECURE, SECURE, start_board  # noqa: F401 - start_board is a fixture
from hostile_cases import registered
from hostile_debugger import HostileDebugger
from opal_program import new_lines, simulation_thread_seconds
from progress import let_pass, wait_within
from zrkopal import ImagePullServer, OpalClient, OpalError, U64Array, load_image_pull
from zrkopal.connection import ProtocolError

MiB = 1 << 20


def status_bytes(pid, field):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1]) * 1024
    raise AssertionError(f"no {field}")


def peak_growth(pid, action):
    """How far the process's resident memory rose above where it stood while
    action ran: its peak (VmHWM) is set back to its resident size first."""
    before = status_bytes(pid, "VmRSS")
    with open(f"/proc/{pid}/clear_refs", "w") as clear:
        clear.write("5")
    action()
    return status_bytes(pid, "VmHWM") - before


# ---------------------------------------------------------------- a raw pull

# Where cpu0's secure view holds a little memory and then a hole for more
# than the largest image: most bytes of the image fail, and the load writes
# too little memory to count (the last 4 KiB of the extra PSRAM).
PARTLY_WRITABLE = 0x22FFF000
# A pull counts its image in the connection's 64 MiB; a file counts nothing
# while it is loaded.
PULLED_BYTES = 16 * MiB
FILE_BYTES = 64 * MiB


def failed_in_part(client, cpu0, load):
    """Runs a raw load that fails in part: the caller learns where it stands
    as the image functions say (the code of the element that failed), and
    the bytes before the hole are written."""
    try:
        load()
        failure = None
    except OpalError as error:
        failure = error
    assert failure is not None and failure.code_name == "E_error_memory_abort", failure
    assert failure.message == "Failed to write all the data in memory"
    head = client.call(cpu0, "memory_read", {"spaceId": SECURE, "address": PARTLY_WRITABLE, "byteWidth": 1,
                                             "count": 8})
    assert head["data"] == [0x0706050403020100]


def test_a_raw_load_that_fails_in_part_costs_at_most_its_image(start_board, tmp_path):
    """A pull keeps the image it pulls (its words grow by doubling, and the
    blocks of its chunks stay the connection's spares), a load from a file
    only a piece of it at a time: beside that, a few MiB. The fault took
    about 400 MiB for a pull of 16 MiB, and more for the file."""
    board = start_board()
    pattern = bytes(range(256)) * (1 << 12)
    image = tmp_path / "image.bin"
    image.write_bytes(pattern * (PULLED_BYTES // len(pattern)))
    file = tmp_path / "file.bin"
    file.write_bytes(pattern * (FILE_BYTES // len(pattern)))
    pid = board.process.pid
    with OpalClient(board.host, board.port, timeout=120) as client:
        client.register("e2e.loader")
        server = ImagePullServer(client)
        cpu0 = client.resolve(CPU0)
        read = peak_growth(pid, lambda: failed_in_part(client, cpu0, lambda: client.call(
            cpu0, "image_loadFile", {"path": str(file), "rawAddr": PARTLY_WRITABLE, "rawSpaceId": SECURE},
            timeout=120)))
        pulled = peak_growth(pid, lambda: failed_in_part(client, cpu0, lambda: load_image_pull(
            client, server, cpu0, str(image), timeout=120, rawAddr=PARTLY_WRITABLE, rawSpaceId=SECURE)))
    assert pulled <= 3 * PULLED_BYTES, f"a {PULLED_BYTES // MiB} MiB pull rose {pulled // MiB} MiB"
    assert read <= FILE_BYTES // 2, f"a {FILE_BYTES // MiB} MiB file's raw load rose {read // MiB} MiB"


# A quarter of the largest image a load may name, and where cpu0's secure
# view has nothing for all of it (0x70000000 to 0x7FFFFFFF).
HOLE_IMAGE = 256 * MiB
HOLE = 0x70000000
WRITTEN_BYTES = 16 * MiB
# The socket bridge's and the eight streaming bridges' windows of 64 KiB,
# which take no debug access: each access there that reaches them prints
# the framework's report of a call nobody answers.
BRIDGE_PAGES = 9 * 16
REPORT = "*** Call to undefined behaviour:"


def raw_load(image_bytes, address, space):
    """A raw image_loadFile of a file of image_bytes zeros, read once, so
    that the load's reads find them in the page cache rather than cost what
    the kernel's filling it with them costs."""
    def request(tmp_path):
        file = tmp_path / "file.bin"
        with open(file, "wb") as zeros:
            zeros.truncate(image_bytes)
        with open(file, "rb") as zeros:
            while zeros.read(MiB):
                pass
        return "image_loadFile", {"path": str(file), "rawAddr": address, "rawSpaceId": space}
    return request


def byte_wide_write(address, space):
    def request(_tmp_path):
        return "memory_write", {"spaceId": space, "address": address, "byteWidth": 1, "count": WRITTEN_BYTES,
                                "data": U64Array([0] * (WRITTEN_BYTES // 8))}
    return request


@pytest.mark.parametrize("request_of, refusal, message, within", [
    # A space id the target does not have refuses every piece alike: the
    # load ends at the first. Sending all 1024 pieces of a 64 MiB file took
    # the program 2.4 s of CPU time; one takes next to none.
    (raw_load(FILE_BYTES, 0, 12345), "E_unknown_memory_space_id", "Failed to write memory", 0.5),
    # Over a hole every piece is tried and fails whole: listing each 64 KiB
    # piece's failed bytes one by one took the simulation thread some 3.8 s
    # of CPU time for 256 MiB; now about 0.25 s, most of it the image's bytes.
    (raw_load(HOLE_IMAGE, HOLE, SECURE), "E_error_memory_abort", "Failed to write memory", 1.5),
    # Across the bridges (in either view) every element is tried: each that
    # reached a bridge was a call nobody answers and printed a report, some
    # 12 us of the thread each and 7.5 s in all; now one call a page does.
    *[(byte_wide_write(address, space), "E_error_memory_abort",
       rf"\d+ of 16777216 elements failed, the first at 0x{address:08X}: an answer lists at most 1048576; the "
       r"others were written", 0.5) for address, space in ((0x5F000000, SECURE), (0x4F000000, NON_SECURE))],
], ids=["a load into an unknown space", "a load over a hole", "a write across the bridges",
        "a non-secure write across the bridges"])
def test_a_request_that_fails_where_nothing_answers_costs_little_beside_its_bytes(start_board, tmp_path,
                                                                                   request_of, refusal, message,
                                                                                   within):
    """The simulation thread's CPU time, and the program's lines: at most a
    report a page of the bridges' windows."""
    board = start_board()
    method, params = request_of(tmp_path)
    pid = board.process.pid
    with OpalClient(board.host, board.port, timeout=120) as client:
        client.register("e2e.requester")
        cpu0 = client.resolve(CPU0)
        new_lines(board)
        before = simulation_thread_seconds(pid)
        with pytest.raises(OpalError) as refused:
            client.call(cpu0, method, params, timeout=300)
        spent = simulation_thread_seconds(pid) - before
    let_pass(pid, 1)  # its lines read from its output
    lines = new_lines(board)
    assert refused.value.code_name == refusal and re.fullmatch(message, refused.value.message), refused.value
    assert spent < within, f"the request took the simulation thread {spent:.2f} s of CPU time"
    reports = sum(line.startswith(REPORT) for line in lines)
    assert reports <= BRIDGE_PAGES and len(lines) <= 16 * BRIDGE_PAGES, \
        f"the request wrote {len(lines)} lines, {reports} reports"


def test_a_failed_writes_answer_lists_a_bounded_number_of_elements(start_board):
    """A direct byte-wide write of 16 MiB from where cpu0's secure view
    holds a little memory into its hole. Every element is tried, so the
    bytes before the hole are written; the answer, which would list some
    16 million failed elements, says how many failed instead. Beside the
    request's words, which its way in copies a few times, the list costs at
    most 8 MiB: the fault built all of it, some 40 bytes an element."""
    board = start_board()
    pattern = bytes(range(256)) * (WRITTEN_BYTES // 256)
    data = U64Array(struct.unpack(f"<{WRITTEN_BYTES // 8}Q", pattern))
    params = {"spaceId": SECURE, "address": PARTLY_WRITABLE, "byteWidth": 1, "count": WRITTEN_BYTES, "data": data}
    answers = []

    def write():
        # The fault's answer passes what a client reads in one message.
        try:
            answers.append(client.call(cpu0, "memory_write", params, timeout=120))
        except (OpalError, ProtocolError) as error:
            answers.append(error)

    with OpalClient(board.host, board.port, timeout=120) as client:
        client.register("e2e.writer")
        cpu0 = client.resolve(CPU0)
        rose = peak_growth(board.process.pid, write)
    assert rose <= 6 * WRITTEN_BYTES, f"a {WRITTEN_BYTES // MiB} MiB write over a hole rose {rose // MiB} MiB"
    refusal = answers[0]
    assert isinstance(refusal, OpalError) and refusal.code_name == "E_error_memory_abort", refusal
    assert re.fullmatch(r"\d+ of 16777216 elements failed, the first at 0x[0-9A-F]{8}: an answer lists at most "
                        r"1048576; the others were written", refusal.message), refusal.message
    with OpalClient(board.host, board.port, timeout=30) as client:
        client.register("e2e.reader")
        head = client.call(client.resolve(CPU0), "memory_read", {"spaceId": SECURE, "address": PARTLY_WRITABLE,
                                                                 "byteWidth": 1, "count": 8})
    assert head["data"] == [0x0706050403020100]


# ---------------------------------------------------------------- the log

# Two kinds of line a debugger's notifications make an instance write: a
# notification whose call fails, and ec_eventBuffer for no buffer's stream.
KINDS = {
    "failed notification": ("instance_noSuchFunction", {}, "Caught exception in OpalFunctionDecoder"),
    "stray event": ("ec_eventBuffer", {"sInstId": 77, "esId": 5, "time": 0}, "Ignoring stray ec_eventBuffer"),
}


HELD_FAILURES = re.compile(r"Caught exceptions in OpalFunctionDecoder::opalHandleRequest\(\): (\d+) more since")


def test_one_debuggers_notifications_to_every_instance_write_a_line_of_each_kind(start_board):
    """Each kind once, sent to every instance, then again within the rate's
    10 s: of each kind one line, the connection's first, whatever the number
    of instances it reaches."""
    board = start_board()
    noisy = HostileDebugger(board.host, board.port, random.Random(0))
    registered(noisy, "e2e.noisy")
    instances = board_instances(board)
    assert len(instances) > 100
    new_lines(board)
    started = time.monotonic()
    for _ in range(2):
        for method, params, _line in KINDS.values():
            for inst_id in instances:
                noisy.notify(inst_id, method, params)
    # Everything sent has been delivered once a request behind it is answered.
    assert noisy.call(0, "instance_ping", {"payload": 1}, timeout=60) is not None
    let_pass(board.process.pid, 1)  # their lines read from its output
    lines = new_lines(board)
    noisy.close()
    # A machine so loaded that the rounds took longer than the rate's 10 s
    # may write one more line of a kind for each 10 s.
    rates = 1 + int((time.monotonic() - started) / 10)
    counts = {kind: sum(line_text in line for line in lines) for kind, (_m, _p, line_text) in KINDS.items()}
    assert all(1 <= count <= rates for count in counts.values()), \
        f"lines of each kind for {len(instances)} instances: {counts}"
    if rates > 1:
        return  # the count held back is then told in parts
    # Once the 10 s are over, a line of its own says how many were held
    # back: every other failed call of the two rounds, at least those of
    # the missing function (ec_eventBuffer fails too, where an instance has
    # no event buffers).
    said = []

    def held():
        said.extend(int(found.group(1)) for found in map(HELD_FAILURES.search, new_lines(board)) if found)
        return said
    wait_within(held, board.process.pid, "the count of the failures held back was never written", within=30)
    assert said[0] >= 2 * len(instances) - 1, f"held back: {said[0]}"


def board_instances(board):
    """The ids of the program's own instances."""
    with OpalClient(board.host, board.port, timeout=30) as client:
        client.register("e2e.lister")
        listed = client.call(0, "instanceRegistry_getList", {})
    return [info["instId"] for info in listed if not info["instName"].startswith("e2e.")]
