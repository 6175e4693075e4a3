"""The board's register map checked from the outside, at each platform type:
a debugger playing the guest through cpu0's memory views reads every
register block the type's map reaches, writes one register of each, finds
the holes aborting, and reaches memories and blocks with 1-, 2-, 4- and
8-byte elements. Each platform type starts the program once; the values
after reset are read in one batch before anything is written."""

import os
from collections import namedtuple

import pytest

from board_maps import PLATFORM_TYPES, holes, memories, other_slaves, register_blocks
from board_program import NON_SECURE, SECURE, BoardProgram, settings
from map_debugger import MapDebugger
from zrkopal.errors import CODES, OpalError

ABORT = CODES["E_error_memory_abort"]
UNALIGNED = CODES["E_unaligned_access"]
PATTERN = 0x5A5A5A5A
TIMER = 0x50000000  # tqb2_timer0 at type 0, the subsystem's timer0 otherwise

MappedBoard = namedtuple("MappedBoard", "platform_type debugger after_reset")


def _block(platform_type, name):
    return next(mapped for mapped in register_blocks(platform_type) if mapped.name == name)


def _reset_addresses(platform_type):
    """Every register in ascending order within its block (reading some
    registers has effects on later ones), then one word of each memory."""
    addresses = [mapped.address + offset for mapped in register_blocks(platform_type)
                 for offset in sorted(mapped.block.reset)]
    return addresses + [memory.address for memory in memories(platform_type)]


@pytest.fixture(scope="module")
def started_boards():
    """The board at each platform type, started when a test first asks for
    it and read after reset at once; all stopped with the module."""
    program = os.environ.get("ZRK_PROGRAM")
    if not program or not os.access(program, os.X_OK):
        pytest.fail("ZRK_PROGRAM does not name the built program")
    started, mapped = [], {}

    def mapped_board(platform_type):
        if platform_type not in mapped:
            started.append(BoardProgram(program, *settings(**{"zrk_tqb2.platform_type": platform_type})))
            debugger = MapDebugger(started[-1].client("e2e.register_map"))
            addresses = _reset_addresses(platform_type)
            mapped[platform_type] = MappedBoard(platform_type, debugger,
                                                dict(zip(addresses, debugger.read_all(addresses))))
        return mapped[platform_type]
    yield mapped_board
    for board_program in started:
        board_program.stop()


@pytest.fixture
def board(request, started_boards):
    """The board at the platform type the test is parametrized with."""
    return started_boards(request.param)


EACH_BLOCK = pytest.mark.parametrize(
    "board, name", [pytest.param(platform_type, mapped.name, id=f"type{platform_type}-{mapped.name}")
                    for platform_type in PLATFORM_TYPES for mapped in register_blocks(platform_type)],
    indirect=["board"])
EACH_TYPE = pytest.mark.parametrize("board", PLATFORM_TYPES, indirect=True, ids=lambda t: f"type{t}")
# The types whose map is the processor subsystem's.
EACH_SUBSYSTEM_TYPE = pytest.mark.parametrize("board", PLATFORM_TYPES[1:], indirect=True, ids=lambda t: f"type{t}")


def _code(outcome):
    """The error code of a failed access, None for a success."""
    return outcome.code if isinstance(outcome, OpalError) else None


def _shown(value):
    return value.code_name if isinstance(value, OpalError) else f"0x{value:08X}"


@EACH_BLOCK
def test_every_register_reads_its_value_after_reset(board, name):
    mapped = _block(board.platform_type, name)
    wrong = {f"+0x{offset:03X}": (_shown(board.after_reset[mapped.address + offset]), f"0x{value:08X}")
             for offset, value in mapped.block.reset.items() if board.after_reset[mapped.address + offset] != value}
    assert not wrong, f"{name} ({mapped.block.kind}) at 0x{mapped.address:08X}: read, expected {wrong}"


@EACH_BLOCK
def test_a_written_pattern_stays_and_a_read_only_register_ignores_writes(board, name):
    mapped, debugger = _block(board.platform_type, name), board.debugger
    written, read_only = mapped.block.write, mapped.block.read_only
    if written:
        assert debugger.write_all([(mapped.address + written.offset, written.value)]) == [None]
        assert debugger.read_all([mapped.address + written.check_at]) == [written.expect]
    if read_only is not None:
        address = mapped.address + read_only
        before = debugger.read_all([address])
        assert debugger.write_all([(address, PATTERN)]) == [None], "the write is not answered as a success"
        assert debugger.read_all([address]) == before


@EACH_TYPE
def test_every_hole_aborts_reads_and_refuses_writes(board):
    addresses = holes(board.platform_type)
    reads = board.debugger.read_all(addresses)
    writes = board.debugger.write_all([(address, PATTERN) for address in addresses])
    readable = [f"0x{address:08X}" for address, value in zip(addresses, reads) if _code(value) != ABORT]
    writable = [f"0x{address:08X}" for address, outcome in zip(addresses, writes) if outcome is None]
    assert not readable, f"reads that do not abort: {readable}"
    assert not writable, f"writes answered as a success: {writable}"


# The last word of a block (an identification register, which ignores
# writes) and the first word of the hole after it.
LAST_WORD_BEFORE_A_HOLE = {0: 0x50002FFC, 1: 0x50004FFC}


# A write names each element that failed; a read keeps the words before the
# hole and names the element where it stopped.
@EACH_TYPE
def test_an_access_running_into_a_hole_fails_for_the_elements_in_it(board):
    last_word = LAST_WORD_BEFORE_A_HOLE[min(board.platform_type, 1)]
    [write] = board.debugger.write_all([(last_word, [0, 0])])
    assert write == [last_word + 4, ABORT]
    [alone] = board.debugger.read_all([last_word])
    read = board.debugger.client.call(board.debugger.inst_id, "memory_read",
                                      {"spaceId": SECURE, "address": last_word, "byteWidth": 4, "count": 2})
    assert read == {"data": [alone], "error": [last_word + 4, ABORT]}


@EACH_TYPE
def test_the_other_slaves_answer(board):
    found = other_slaves(board.platform_type)
    answers = board.debugger.read_all([address for _, address in found])
    assert [name for (name, _), answer in zip(found, answers) if _code(answer) is not None] == []


@EACH_TYPE
def test_memories_read_their_fill_and_show_a_write_through_their_aliases(board):
    found = memories(board.platform_type)
    assert [board.after_reset[memory.address] for memory in found] == [memory.fill for memory in found]
    aliased = [memory for memory in found if memory.alias is not None]
    patterns = [0x1000 + index for index in range(len(aliased))]
    assert board.debugger.write_all(list(zip([memory.address for memory in aliased], patterns))) == \
        [None] * len(aliased)
    assert board.debugger.read_all([memory.alias for memory in aliased]) == patterns


# Blocks read through the non-secure view: their identification registers
# (which no test writes) read as through the secure view.
NON_SECURE_SAMPLE = {0: (("tqb2_timer0", 0x40000000), ("UART0", 0x40004000), ("GPIO1", 0x40011000)),
                     1: (("hlx200.timer0", 0x40000000), ("UART0", 0x50200000), ("mpc_tarnss_ssram2", 0x58008000))}


def _sample(platform_type):
    return NON_SECURE_SAMPLE[min(platform_type, 1)]


@EACH_TYPE
def test_the_non_secure_view_reads_the_same_identification(board):
    expected, addresses = [], []
    for name, address in _sample(board.platform_type):
        identification = {offset: value for offset, value in _block(board.platform_type, name).block.reset.items()
                          if offset >= 0xFD0}
        addresses += [address + offset for offset in identification]
        expected += identification.values()
    assert board.debugger.read_all(addresses, space=NON_SECURE) == expected


@pytest.mark.parametrize("board", [0], indirect=True, ids=["type0"])
def test_the_dma_controller_reads_its_secure_registers_as_zero_to_the_non_secure_view(board):
    channel_pointer = 0x50025114  # tqb2_uvo_dmac SEC_CHPTR, secure-only
    debugger = board.debugger
    assert debugger.write_all([(channel_pointer, 0x15)]) == [None]
    assert debugger.read_all([channel_pointer], space=NON_SECURE) == [0]
    assert debugger.write_all([(channel_pointer, 0x2A)], space=NON_SECURE) == [None]
    assert debugger.read_all([channel_pointer]) == [0x15]


@EACH_SUBSYSTEM_TYPE
def test_a_non_secure_write_to_a_protection_controller_aborts(board):
    blk_idx = 0x50083018  # mpc_tarnss_internal_sram0 BLK_IDX
    before = board.debugger.read_all([blk_idx])
    [outcome] = board.debugger.write_all([(blk_idx, 1)], space=NON_SECURE)
    assert outcome is not None, "a non-secure write of BLK_IDX is answered as a success"
    assert board.debugger.read_all([blk_idx]) == before


@EACH_TYPE
def test_memory_takes_1_2_and_8_byte_elements_and_refuses_unaligned_ones(board):
    cell = memories(board.platform_type)[0].address + 0x800
    debugger = board.debugger
    assert debugger.write_all([(cell, 0x0123456789ABCDEF)], byte_width=8) == [None]
    assert debugger.read_all([cell], byte_width=1, count=8) == [[0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01]]
    assert debugger.read_all([cell], byte_width=2, count=4) == [[0xCDEF, 0x89AB, 0x4567, 0x0123]]
    assert debugger.write_all([(cell + 2, 0xBEEF)], byte_width=2) == [None]
    assert debugger.write_all([(cell + 7, 0x5A)], byte_width=1) == [None]
    assert debugger.read_all([cell], byte_width=8) == [0x5A234567BEEFCDEF]
    # The debug server takes only naturally aligned elements.
    [unaligned_write] = debugger.write_all([(cell + 1, 0xAABBCCDD)])
    [unaligned_read] = debugger.read_all([cell + 1])
    assert _code(unaligned_write) == _code(unaligned_read) == UNALIGNED
    assert debugger.read_all([cell], byte_width=8) == [0x5A234567BEEFCDEF]


@EACH_TYPE
def test_a_timer_takes_narrow_reads_and_refuses_narrow_writes_and_8_byte_reads(board):
    debugger = board.debugger
    # PIDR0 0x22 and PIDR1 0x78 in the low bytes of their words.
    assert debugger.read_all([TIMER + 0xFE0, TIMER + 0xFE5], byte_width=1) == [0x22, 0]
    assert debugger.read_all([TIMER + 0xFE4], byte_width=2) == [0x0078]
    [wide] = debugger.read_all([TIMER], byte_width=8)
    [unaligned] = debugger.read_all([TIMER + 0xFE1])
    assert (_code(wide), _code(unaligned)) == (ABORT, UNALIGNED)
    reload_before = debugger.read_all([TIMER + 0x8])
    [narrow] = debugger.write_all([(TIMER + 0x8, 0x77)], byte_width=2)
    assert narrow is not None, "a 2-byte write of TimerReload is answered as a success"
    assert debugger.read_all([TIMER + 0x8]) == reload_before


@EACH_SUBSYSTEM_TYPE
def test_the_tarn_secure_map_answers_narrow_writes_without_effect(board):
    enable = 0x50080028  # SECPPCINTEN of the subsystem's secure control block
    before = board.debugger.read_all([enable])
    assert board.debugger.write_all([(enable, 0x0001)], byte_width=2) == [None]
    assert board.debugger.write_all([(enable + 3, 0xFF)], byte_width=1) == [None]
    assert board.debugger.read_all([enable]) == before
