"""One image load at a time: two debuggers' loads into the same memory, raw
or ELF, leave one whole image, never a mix; 40 debuggers' loads at once all
succeed; a load sent as a notification waits like an asked one; an ELF load
serves the others between its 64 KiB parts, and a stop another debugger asks
for meanwhile does not cut it short. Judged by the
program's answers and its progress, never by the wall clock."""

import struct

import pytest

from board_program import CPU0, SECURE, settings, start_board  # noqa: F401 - start_board is a fixture
from opal_program import simulation_thread_seconds
from progress import wait_on_progress, wait_within
from test_hostile_files import elf
from zrkopal import U64Array

# The board's PSRAM (platform type 0), 16 MiB: images of 64 of a load's
# 64 KiB parts go there.
PSRAM = 0x21000000
PART_BYTES = 64 << 10
IMAGE_BYTES = 64 * PART_BYTES
# Platform type 2's extra PSRAM, for an ELF load of some tenths of a second
# of the simulation thread's CPU.
EXTRA_PSRAM = 0x81000000
EXTRA_PSRAM_BYTES = 128 << 20
# Marks at the first and last word the ELF load writes (zeros).
FIRST_WORD, LAST_WORD = EXTRA_PSRAM, EXTRA_PSRAM + EXTRA_PSRAM_BYTES - 8
MARK = 0x5A5A5A5A5A5A5A5A
LOADERS = 40


def elf_with(address, data):
    """A 32-bit little-endian executable whose one PT_LOAD segment holds
    data at address (page-aligned), its bytes from the file."""
    offset = 0x1000
    header = b"\x7fELF" + bytes([1, 1, 1]) + bytes(9)
    header += struct.pack("<HHIIIIIHHHHHH", 2, 40, 1, 0, 52, 0, 0, 52, 32, 1, 40, 0, 0)
    segment = struct.pack("<IIIIIIII", 1, offset, address, address, len(data), len(data), 7, 0x1000)
    return (header + segment).ljust(offset, b"\0") + data


def raw_load(data, address):
    return {"data": data, "rawAddr": address, "rawSpaceId": SECURE}


def raw_file(path, data, address):
    """A raw load of data at address from a file written at path."""
    path.write_bytes(data)
    return {"path": str(path), "rawAddr": address, "rawSpaceId": SECURE}


def elf_file(path, data, address):
    """An ELF load of data at address from a file written at path."""
    path.write_bytes(elf_with(address, data))
    return {"path": str(path)}


LOAD_KINDS = pytest.mark.parametrize("load", [raw_file, elf_file], ids=["raw", "ELF"])


def fill_of_each_part(client, cpu0, address, parts):
    """The first word of each 64 KiB part from address."""
    return [client.call(cpu0, "memory_read", {"spaceId": SECURE, "address": address + n * PART_BYTES,
                                              "byteWidth": 8, "count": 1})["data"][0] for n in range(parts)]


@LOAD_KINDS
def test_two_loads_into_the_same_memory_leave_one_whole_image(start_board, tmp_path, load):
    """Both loads from files, so that both requests are small and the
    second arrives while the first runs."""
    board = start_board()
    first, second = board.client("e2e.first"), board.client("e2e.second")
    cpu0 = first.resolve(CPU0)
    second.resolve(CPU0)
    fills = [0x1111111111111111, 0x2222222222222222]
    args = [load(tmp_path / f"image{n}", bytes([fill & 0xFF]) * IMAGE_BYTES, PSRAM) for n, fill in enumerate(fills)]
    loads = [(client, client.send_call(cpu0, "image_loadFile", load_args))
             for client, load_args in zip((first, second), args)]
    for client, request in loads:
        assert client.wait_result(request, timeout=300) is None
    found = fill_of_each_part(first, cpu0, PSRAM, IMAGE_BYTES // PART_BYTES)
    assert found in ([fills[0]] * len(found), [fills[1]] * len(found)), \
        f"the parts hold a mix of both images: {sorted(set(map(hex, found)))}"


def test_forty_debuggers_loading_at_once_all_succeed(start_board):
    board = start_board()
    loaders = [board.client(f"e2e.loader{n}") for n in range(LOADERS)]
    cpu0 = loaders[0].resolve(CPU0)
    # Two parts each: each load waits for its first part's write while the
    # next debugger's load arrives.
    size = 2 * PART_BYTES
    requests = [(client, client.send_call(cpu0, "image_loadData", raw_load(bytes([n]) * size, PSRAM + n * size)))
                for n, client in enumerate(loaders)]
    for client, request in requests:
        assert client.wait_result(request, timeout=300) is None
    found = [loaders[0].call(cpu0, "memory_read", {"spaceId": SECURE, "address": PSRAM + n * size + size - 8,
                                                   "byteWidth": 1, "count": 1})["data"][0] for n in range(LOADERS)]
    assert found == list(range(LOADERS))


def big_elf_board(start_board, tmp_path):
    """A board with 128 MiB of extra PSRAM, marked at its first and last
    word, its loader's client, a watcher's, and the arguments of an ELF load
    filling it with zeros from a file."""
    image = tmp_path / "image.elf"
    image.write_bytes(elf([(EXTRA_PSRAM, EXTRA_PSRAM_BYTES)]))
    board = start_board(*settings(**{"zrk_tqb2.platform_type": 2, "zrk_tqb2.extra_psram_size": EXTRA_PSRAM_BYTES}))
    loader, watcher = board.client("e2e.loader"), board.client("e2e.watcher")
    cpu0 = watcher.resolve(CPU0)
    for address in (FIRST_WORD, LAST_WORD):
        watcher.call(cpu0, "memory_write", {"spaceId": SECURE, "address": address, "byteWidth": 8, "count": 1,
                                            "data": U64Array([MARK])})
    return board, loader, watcher, {"path": str(image)}


def word_at(client, cpu0, address):
    return client.call(cpu0, "memory_read", {"spaceId": SECURE, "address": address, "byteWidth": 8,
                                             "count": 1})["data"][0]


def wait_under_way(watcher, cpu0, pid):
    """Until the load has written its first part: the watcher's reads are
    served between its parts."""
    wait_on_progress(lambda: word_at(watcher, cpu0, FIRST_WORD) == 0, pid, "the load did not start")


def test_another_debuggers_stop_during_an_elf_load_waits_for_its_end(start_board, tmp_path):
    board, loader, stopper, load_args = big_elf_board(start_board, tmp_path)
    pid = board.process.pid
    cpu0 = loader.resolve(CPU0)
    stopper.call(1, "simulationTime_run")
    load = loader.send_call(cpu0, "image_loadFile", load_args)
    wait_under_way(stopper, cpu0, pid)
    stop = stopper.send_call(1, "simulationTime_stop")
    # Served after the stop, in the stopper's turn: the load's last part not
    # written yet, the stop was served between its parts.
    assert word_at(stopper, cpu0, LAST_WORD) == MARK, \
        "the load ended before the stop was served: it ran too briefly to test"
    assert loader.wait_result(load, timeout=300) is None
    stopper.wait_result(stop, timeout=300)
    assert word_at(stopper, cpu0, LAST_WORD) == 0
    wait_within(lambda: not stopper.call(1, "simulationTime_get")["running"], pid, "the stop did not take effect")


def test_a_notified_load_waits_for_the_running_one(start_board, tmp_path):
    """Another connection's load sent as a notification during an ELF load
    takes its turn after it, as an asked one does: its image, where the
    running load has yet to write, is not written over."""
    board, loader, watcher, load_args = big_elf_board(start_board, tmp_path)
    pid = board.process.pid
    cpu0 = loader.resolve(CPU0)
    notifier = board.client("e2e.notifier")
    notifier.resolve(CPU0)
    load = loader.send_call(cpu0, "image_loadFile", load_args)
    wait_under_way(watcher, cpu0, pid)
    last_part = EXTRA_PSRAM + EXTRA_PSRAM_BYTES - PART_BYTES
    notifier.notify(cpu0, "image_loadFile", raw_file(tmp_path / "notified", bytes([0x22]) * PART_BYTES, last_part))
    assert word_at(watcher, cpu0, LAST_WORD) == MARK, \
        "the load ended before the notification came: it ran too briefly to test"
    assert loader.wait_result(load, timeout=300) is None
    wait_within(lambda: word_at(watcher, cpu0, LAST_WORD) == 0x2222222222222222, pid,
                "the notified load was not done after the running one")


def test_a_newcomer_is_served_between_the_parts_of_an_elf_load(start_board, tmp_path):
    board, loader, watcher, load_args = big_elf_board(start_board, tmp_path)
    pid = board.process.pid
    cpu0 = loader.resolve(CPU0)
    start = simulation_thread_seconds(pid)
    load = loader.send_call(cpu0, "image_loadFile", load_args)
    wait_under_way(watcher, cpu0, pid)
    before = simulation_thread_seconds(pid)
    newcomer = board.client("e2e.newcomer")
    assert newcomer.call(cpu0, "instance_ping", {"payload": 7}) == 7
    waited = simulation_thread_seconds(pid) - before
    assert loader.wait_result(load, timeout=300) is None
    cost = simulation_thread_seconds(pid) - start
    # Served between the load's parts of 64 KiB, the newcomer waits for a
    # few; behind the whole load, for what was left of it.
    assert waited < cost / 4, \
        f"the newcomer's registration and ping waited {waited:.2f} s of the load's {cost:.2f} s of the " \
        "simulation thread's CPU"
