"""Checkpoints of the whole board: at each platform type cpu0 writes a
pattern into every memory of the type's map, the program saves when it is
ended, and a new program restores the checkpoint and reads the patterns back
through cpu0. Both say what a checkpoint holds and what it leaves out; a
checkpoint restored at another platform type is named in one warning; a
memory's region list that would make far more pages than its data fills is
refused before the run."""
import json
import os
import re
import shutil

import pytest

from board_maps import PLATFORM_TYPES, memories
from board_program import NO_TERMINAL_PROGRAMS, BoardProgram, settings, start_board  # noqa: F401 - a fixture

LEFT_OUT = ("device registers, pending interrupts, DMA transfers in progress and simulated time are not")
SAVED = ("Checkpoint saved into '{}': it holds memory contents and exclusive-monitor reservations; "
         f"{LEFT_OUT} saved, and a restore starts the devices from reset")
RESTORED = ("Checkpoint restored from '{}': memory contents and exclusive-monitor reservations are restored; "
            f"{LEFT_OUT}, and the devices start from reset")
RUN = ("--run-time", "0.0001")


def type_settings(platform_type):
    return settings(**{"zrk_tqb2.platform_type": platform_type})


def pattern(platform_type, index):
    """16 bytes that differ between memories and between types."""
    return bytes((0xA5 ^ (platform_type << 6) ^ (index << 4) ^ offset) & 0xFF for offset in range(16))


def printed(board, line):
    """Whether the program wrote `line` (waiting for it when not yet seen)."""
    if line in board.output:
        return True
    try:
        board.wait_for_line("^" + re.escape(line) + "$", timeout=30)
    except AssertionError:
        return False
    return True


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
                guest.write_bytes(memory.address, pattern(platform_type, index))
        finally:
            board.stop()
        found[platform_type] = (directory, printed(board, SAVED.format(directory)), problems(board))
    return found


@pytest.mark.parametrize("platform_type", PLATFORM_TYPES, ids=lambda t: f"type{t}")
def test_patterns_in_every_memory_come_back_in_a_new_program(start_board, saved, platform_type):
    directory, said, saving_problems = saved[platform_type]
    assert said, "the save does not say what the checkpoint holds"
    assert saving_problems == []
    board = start_board(*type_settings(platform_type), "--restore-checkpoint", str(directory))
    guest = board.guest()
    read = {memory.name: guest.read_bytes(memory.address, 16) for memory in memories(platform_type)}
    assert read == {memory.name: pattern(platform_type, index)
                    for index, memory in enumerate(memories(platform_type))}
    assert printed(board, RESTORED.format(directory)), "the restore does not say what came back"
    assert problems(board) == []


def test_a_checkpoint_of_another_platform_type_is_named_in_one_warning(run, saved):
    directory = saved[2][0]
    result = run(*NO_TERMINAL_PROGRAMS, *type_settings(0), "--restore-checkpoint", str(directory), *RUN,
                 timeout=60)
    warnings = [line for line in result.stderr.splitlines() if "saved from another platform" in line]
    assert warnings == [f"warning: the checkpoint '{directory}' was saved from another platform and is "
                        "restored all the same: zrk_tqb2.platform_type=2 (now 0)"], result.stderr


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
