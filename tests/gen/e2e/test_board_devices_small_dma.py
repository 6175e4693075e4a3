"""The small DMA controller dma0 on the whole board, driven as a guest
driver does: a memory-to-memory copy of sixteen words from one RAM to
another on channel 0, its terminal-count status and interrupt on the
lines the platform type routes, cleared by its register."""

from collections import namedtuple

from guest_devices import Registers, base_of, each_type

DMA = {"int_status": 0x000, "tc_status": 0x004, "tc_clear": 0x008, "error_status": 0x00C,
       "raw_tc": 0x014, "raw_error": 0x018, "enabled": 0x01C, "configuration": 0x030,
       "source": 0x100, "destination": 0x104, "lli": 0x108, "control": 0x10C, "config": 0x110}
CONTROLLER_ENABLE = 1 << 0
# The channel's configuration word; flow control 0 is memory to memory.
CHANNEL_ENABLE, ERROR_MASK, TC_MASK = 1 << 0, 1 << 14, 1 << 15
WORD = 2  # width code
TRANSFER = 16  # items


def control_word(items):
    """Words from an incrementing source to an incrementing destination,
    single-item bursts, the terminal-count status enabled."""
    return items | WORD << 18 | WORD << 21 | 1 << 26 | 1 << 27 | 1 << 31


Copy = namedtuple("Copy", "source destination tc_line combined_line")
# Type 0: from SSRAM2 to PSRAM; only the combined interrupt is routed. The
# subsystem's types: from SSRAM2 to the internal SRAM, through their
# secure aliases, with the terminal-count and the combined line.
COPIES = {0: Copy(0x20001000, 0x21000000, None, 52), 1: Copy(0x38001000, 0x30001000, 57, 58)}
ERROR_LINE = 56


@each_type(0, 1, 2, 3)
def test_dma0_copies_between_two_rams_and_raises_its_terminal_count(guest):
    copy = COPIES[min(guest.platform_type, 1)]
    dma = Registers(base_of(guest.platform_type, "dma0"), DMA)
    words = [0xC0DE0000 + index for index in range(TRANSFER)]
    guest.write(copy.source, words)
    guest.write(copy.destination, [0] * TRANSFER)

    guest.write32(dma.configuration, CONTROLLER_ENABLE)
    guest.write32(dma.source, copy.source)
    guest.write32(dma.destination, copy.destination)
    guest.write32(dma.lli, 0)
    guest.write32(dma.control, control_word(TRANSFER))
    guest.write32(dma.config, CHANNEL_ENABLE | ERROR_MASK | TC_MASK)
    guest.wait_for(0.001)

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
