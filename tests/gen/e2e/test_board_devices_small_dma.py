"""The small DMA controller dma0 on the whole board, driven as a guest
driver does: a memory-to-memory copy of sixteen words from one RAM to
another on channel 0, its terminal-count status and interrupt on the
lines the platform type routes, cleared by its register."""

from collections import namedtuple

from guest_devices import each_type
from guest_small_dma import copy_words, dma0

TRANSFER = 16  # words

Copy = namedtuple("Copy", "source destination tc_line combined_line")
# Type 0: from SSRAM2 to PSRAM; only the combined interrupt is routed. The
# subsystem's types: from SSRAM2 to the internal SRAM, through their
# secure aliases, with the terminal-count and the combined line.
COPIES = {0: Copy(0x20001000, 0x21000000, None, 52), 1: Copy(0x38001000, 0x30001000, 57, 58)}
ERROR_LINE = 56


@each_type(0, 1, 2, 3)
def test_dma0_copies_between_two_rams_and_raises_its_terminal_count(guest):
    copy = COPIES[min(guest.platform_type, 1)]
    dma = dma0(guest)
    words = [0xC0DE0000 + index for index in range(TRANSFER)]
    guest.write(copy.source, words)
    guest.write(copy.destination, [0] * TRANSFER)

    copy_words(guest, dma, copy.source, copy.destination, TRANSFER)

    assert guest.read(copy.destination, TRANSFER) == words
    assert [guest.read32(dma.raw_tc), guest.read32(dma.tc_status), guest.read32(dma.int_status),
            guest.read32(dma.raw_error), guest.read32(dma.enabled)] == [1, 1, 1, 0, 0]
    assert guest.line(copy.combined_line) == (1, 1)
    if copy.tc_line is not None:
        assert (guest.line(copy.tc_line), guest.line(ERROR_LINE)) == ((1, 1), (0, 0))

    guest.write32(dma.tc_clear, 1)
    assert (guest.read32(dma.raw_tc), guest.read32(dma.int_status)) == (0, 0)
    assert guest.line(copy.combined_line) == (0, 0)
    if copy.tc_line is not None:
        assert guest.line(copy.tc_line) == (0, 0)
    guest.write32(dma.configuration, 0)
