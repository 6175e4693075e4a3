"""The small DMA controllers on the whole board, each instance the map
reaches at the platform type driven as a guest driver does on channel 0: a
memory-to-memory copy of sixteen words from one RAM to another with its
terminal-count status, and a copy from a hole of the map with its error
status, each with its interrupts on the lines the platform type routes to
the cores that have them, cleared by its register."""

from collections import namedtuple

from guest_devices import each_type
from guest_small_dma import copy_words, small_dma

TRANSFER = 16  # words

Dma = namedtuple("Dma", "name error_line tc_line combined_line")
# The instances each type maps, with their lines; type 0 routes only the
# combined ones.
INSTANCES = {0: (Dma("dma0", None, None, 52), Dma("dma1", None, None, 53)),
             1: (Dma("dma0", 56, 57, 58), Dma("dma1", 59, 60, 61), Dma("dma2", 62, 63, 64))}
# Type 0: from SSRAM2 to PSRAM. The subsystem's types: from SSRAM2 to the
# internal SRAM, through their secure aliases. Each instance has its own
# 256 bytes of both.
RAMS = {0: (0x20001000, 0x21000000), 1: (0x38001000, 0x30001000)}
HOLE = 0x00800000  # no slave answers here at any type
# The interrupt lines of cpu0 and of cpu1 (their NUMIRQ).
CORE_LINES = (232, 64)


def instances(guest):
    kind = min(guest.platform_type, 1)
    source, destination = RAMS[kind]
    return [(small_dma(guest, lines.name), lines, source + 0x100 * index, destination + 0x100 * index)
            for index, lines in enumerate(INSTANCES[kind])]


def levels(guest, lines):
    """Each routed line: its level at the cores that have it."""
    return {line: guest.line(line) for line in (lines.error_line, lines.tc_line, lines.combined_line)
            if line is not None}


def expected(lines, tc, error):
    """The levels of `levels` for the given terminal-count and error states."""
    return {line: tuple(int(level) for count in CORE_LINES if line < count)
            for line, level in ((lines.error_line, error), (lines.tc_line, tc), (lines.combined_line, tc or error))
            if line is not None}


def status(guest, dma):
    return [guest.read32(dma.raw_tc), guest.read32(dma.tc_status), guest.read32(dma.raw_error),
            guest.read32(dma.error_status), guest.read32(dma.int_status), guest.read32(dma.enabled)]


@each_type(0, 1, 2, 3)
def test_each_small_dma_copies_between_two_rams_and_raises_its_terminal_count(guest):
    for number, (dma, lines, source, destination) in enumerate(instances(guest)):
        words = [0xC0DE0000 + (number << 8) + index for index in range(TRANSFER)]
        guest.write(source, words)
        guest.write(destination, [0] * TRANSFER)

        copy_words(guest, dma, source, destination, TRANSFER)

        assert guest.read(destination, TRANSFER) == words, lines.name
        assert status(guest, dma) == [1, 1, 0, 0, 1, 0], lines.name
        assert levels(guest, lines) == expected(lines, tc=True, error=False), lines.name
        guest.write32(dma.tc_clear, 1)
        assert status(guest, dma) == [0, 0, 0, 0, 0, 0], lines.name
        assert levels(guest, lines) == expected(lines, tc=False, error=False), lines.name
        guest.write32(dma.configuration, 0)


@each_type(0, 1, 2, 3)
def test_each_small_dma_reports_a_read_from_a_hole_as_an_error(guest):
    for dma, lines, _, destination in instances(guest):
        guest.write(destination, [0] * TRANSFER)

        copy_words(guest, dma, HOLE, destination, TRANSFER)

        assert guest.read(destination, TRANSFER) == [0] * TRANSFER, lines.name
        assert status(guest, dma) == [0, 0, 1, 1, 1, 0], lines.name
        assert levels(guest, lines) == expected(lines, tc=False, error=True), lines.name
        guest.write32(dma.error_clear, 1)
        assert status(guest, dma) == [0, 0, 0, 0, 0, 0], lines.name
        assert levels(guest, lines) == expected(lines, tc=False, error=False), lines.name
        guest.write32(dma.configuration, 0)
