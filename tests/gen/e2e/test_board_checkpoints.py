"""Checkpoints of the whole board: at each platform type cpu0 writes
patterns at the start, the middle and the end of every memory of the type's
map, the program saves when it is ended, and a new program restores the
checkpoint and reads the patterns back through cpu0. Both say once what a
checkpoint holds and what it leaves out; a checkpoint restored at another
platform type is named in one warning and restored; a memory's region list
that would make far more pages than its data fills is refused before the run,
and a long legal list costs a restore memory of the order of its own size."""
import json
import os
import shutil
import subprocess
import time

import pytest

from board_maps import PLATFORM_TYPES, memories
from board_program import NO_TERMINAL_PROGRAMS, BoardProgram, settings, start_board  # noqa: F401 - a fixture
from progress import clock_of

LEFT_OUT = ("device registers, pending interrupts, DMA transfers in progress and simulated time are not")
SAVED = ("Checkpoint saved into '{}': it holds memory contents and exclusive-monitor reservations; "
         f"{LEFT_OUT} saved, and a restore starts the devices from reset")
RESTORED = ("Checkpoint restored from '{}': memory contents and exclusive-monitor reservations are restored; "
            f"{LEFT_OUT}, and the devices start from reset")
RUN = ("--run-time", "0.0001")


def type_settings(platform_type):
    return settings(**{"zrk_tqb2.platform_type": platform_type})


# The bytes each memory's window shows from its start (the memory's address
# less 0x100) before the cells repeat or the window ends.
SPANS = {"ssram1": 0x400000, "PSRAM": 0x1000000, "PSRAM_Z3": 0x1000000, "hlx200.tarnss_internal_sram0": 0x8000,
         "hlx200.tarnss_internal_sram1": 0x8000, "stub0": 0x1000}
TYPE0_SPANS = {"ssram2": 0x400000, "PSRAM extra": 0x1000000}
TARN_SPANS = {"ssram2": 0x200000, "ssram2 upper": 0x200000, "PSRAM extra": 0x2000000}  # extra_psram_size


def places(platform_type, memory):
    """The memory's address, and addresses in the middle and at the last 16
    bytes of its window."""
    spans = {**SPANS, **(TYPE0_SPANS if platform_type == 0 else TARN_SPANS)}
    start = memory.address - 0x100
    return (memory.address, start + spans[memory.name] // 2 + 0x40, start + spans[memory.name] - 16)


def pattern(platform_type, index, place):
    """16 bytes that differ between memories, places and types."""
    return bytes((0xA5 ^ (platform_type << 6) ^ (index << 4) ^ (place << 2) ^ offset * 7) & 0xFF
                 for offset in range(16))


def expected_patterns(platform_type):
    return {(memory.name, place): pattern(platform_type, index, place)
            for index, memory in enumerate(memories(platform_type))
            for place in range(len(places(platform_type, memory)))}


def everything_written(board):
    """Every line the program wrote, once it has been stopped and has ended."""
    board.stop()
    return board.all_output()


def problems(board):
    return [line for line in board.output if line.startswith(("error", "warning"))]


@pytest.fixture(scope="module")
def saved(tmp_path_factory):
    """For each platform type, the checkpoint directory of a program in which
    cpu0 wrote pattern(type, n) at the n-th memory of the type's map, and
    whether that program said what its checkpoint holds."""
    program = os.environ.get("ZRK_PROGRAM")
    if not program or not os.access(program, os.X_OK):
        pytest.fail("ZRK_PROGRAM does not name the built program")
    found = {}
    for platform_type in PLATFORM_TYPES:
        directory = tmp_path_factory.mktemp("checkpoints") / f"type{platform_type}"
        board = BoardProgram(program, *type_settings(platform_type), "--save-checkpoint", str(directory))
        try:
            guest = board.guest()
            for index, memory in enumerate(memories(platform_type)):
                for place, address in enumerate(places(platform_type, memory)):
                    guest.write_bytes(address, pattern(platform_type, index, place))
        finally:
            output = everything_written(board)
        found[platform_type] = (directory, output.count(SAVED.format(directory)), problems(board))
    return found


@pytest.mark.parametrize("platform_type", PLATFORM_TYPES, ids=lambda t: f"type{t}")
def test_patterns_in_every_memory_come_back_in_a_new_program(start_board, saved, platform_type):
    directory, said, saving_problems = saved[platform_type]
    assert said == 1, "the save does not say once what the checkpoint holds"
    assert saving_problems == []
    board = start_board(*type_settings(platform_type), "--restore-checkpoint", str(directory))
    guest = board.guest()
    read = {(memory.name, place): guest.read_bytes(address, 16)
            for memory in memories(platform_type)
            for place, address in enumerate(places(platform_type, memory))}
    assert read == expected_patterns(platform_type)
    output = everything_written(board)
    assert output.count(RESTORED.format(directory)) == 1, "the restore does not say once what came back"
    assert problems(board) == []


def test_a_checkpoint_of_another_platform_type_is_named_in_one_warning(run, saved):
    directory = saved[2][0]
    result = run(*NO_TERMINAL_PROGRAMS, *type_settings(0), "--restore-checkpoint", str(directory), *RUN,
                 timeout=60)
    warnings = [line for line in result.stderr.splitlines() if "saved from another platform" in line]
    assert warnings == [f"warning: the checkpoint '{directory}' was saved from another platform and is "
                        "restored all the same: zrk_tqb2.platform_type=2 (now 0)"], result.stderr
    assert result.returncode == 0, result.stderr
    lines = (result.stdout + result.stderr).splitlines()
    assert lines.count(RESTORED.format(directory)) == 1, result.stdout + result.stderr


def sparse_regions(count, first_page):
    """`count` one-byte regions, each at the start of a page of its own."""
    return [{"base": (first_page + index) * 4096, "size": 1} for index in range(count)]


def test_regions_that_make_far_more_pages_than_their_data_are_refused(run, saved, tmp_path):
    directory = tmp_path / "crafted"
    shutil.copytree(saved[0][0], directory)
    # The type-0 map's first memory holds cpu0's pattern: its folder has data.
    memory = next(name for name in sorted(os.listdir(directory)) if (directory / name / "data").is_file()
                  and json.loads((directory / name / "root").read_text())["regions"])
    root, data = directory / memory / "root", directory / memory / "data"
    stream = json.loads(root.read_text())
    saved_regions = stream["regions"]
    pages = {page for region in saved_regions
             for page in range(region["base"] // 4096, (region["base"] + region["size"] - 1) // 4096 + 1)}
    first_free = max(pages) + 1
    crafted = sparse_regions(17 * (len(pages) + 1), first_free)
    stream["regions"] = crafted + saved_regions
    root.write_text(json.dumps(stream))
    data.write_bytes(b"\x5a" * len(crafted) + data.read_bytes())
    data_bytes = len(crafted) + sum(region["size"] for region in saved_regions)
    result = run(*NO_TERMINAL_PROGRAMS, *type_settings(0), "--restore-checkpoint", str(directory), *RUN,
                 timeout=60)
    assert result.returncode == 1
    assert result.stderr.splitlines() == [
        f"error: cannot restore the checkpoint object '{memory}' from '{root}': the regions touch "
        f"{len(pages) + len(crafted)} pages of 4096 bytes for {data_bytes} bytes of data, more than 16 times "
        "the pages the data fills"]


def restore_peak_kib(program, directory, errors):
    """The exit status and the largest resident set (KiB) of a run that
    restores `directory`; its standard error goes to the file `errors`."""
    env = dict(os.environ, SYSTEMC_DISABLE_COPYRIGHT_MESSAGE="1")
    with open(errors, "wb") as stderr:
        process = subprocess.Popen([program, *NO_TERMINAL_PROGRAMS, *type_settings(0), "--restore-checkpoint",
                                    str(directory), *RUN], stdout=subprocess.DEVNULL, stderr=stderr, env=env)
    clock = clock_of(process.pid)
    deadline = clock() + 60
    while True:
        pid, status, usage = os.wait4(process.pid, os.WNOHANG)
        if pid:
            process.returncode = os.waitstatus_to_exitcode(status)
            return process.returncode, usage.ru_maxrss
        if clock() > deadline:
            process.kill()
            process.wait()
            pytest.fail(f"the restore of {directory} did not end within 60 s of its time")
        time.sleep(0.1)


def test_a_long_region_list_costs_a_small_multiple_of_its_size(program, saved, tmp_path):
    """Half a million overlapping one-byte regions are legal; their list once
    became a tree of about fifty times its size before any check."""
    directory = tmp_path / "long"
    shutil.copytree(saved[0][0], directory)
    memory = next(name for name in os.listdir(directory) if name.endswith(".PSRAM"))
    root, data = directory / memory / "root", directory / memory / "data"
    stream = json.loads(root.read_text())
    count = 500000
    stream["regions"] = [{"base": 0, "size": 1}] * count
    root.write_text(json.dumps(stream, separators=(",", ":")))
    data.write_bytes(bytes(range(256)) * (count // 256) + bytes(count % 256))
    status, plain_peak = restore_peak_kib(program, saved[0][0], tmp_path / "plain.err")
    assert status == 0, (tmp_path / "plain.err").read_text()
    status, long_peak = restore_peak_kib(program, directory, tmp_path / "long.err")
    assert status == 0, (tmp_path / "long.err").read_text()
    root_kib = root.stat().st_size // 1024
    assert long_peak - plain_peak < 5 * root_kib, f"{long_peak - plain_peak} KiB more for a {root_kib} KiB list"
