"""The small DMA controllers' register map and a driver's memory-to-memory
copy on channel 0, for the board's device scenarios."""

from guest_devices import Registers, base_of

DMA = {"int_status": 0x000, "tc_status": 0x004, "tc_clear": 0x008, "error_status": 0x00C, "error_clear": 0x010,
       "raw_tc": 0x014, "raw_error": 0x018, "enabled": 0x01C, "configuration": 0x030,
       "source": 0x100, "destination": 0x104, "lli": 0x108, "control": 0x10C, "config": 0x110}
CONTROLLER_ENABLE = 1 << 0
# The channel's configuration word; flow control 0 is memory to memory.
CHANNEL_ENABLE, ERROR_MASK, TC_MASK = 1 << 0, 1 << 14, 1 << 15
WORD = 2  # width code


def control_word(items):
    """Words from an incrementing source to an incrementing destination,
    single-item bursts, the terminal-count status enabled."""
    return items | WORD << 18 | WORD << 21 | 1 << 26 | 1 << 27 | 1 << 31


def small_dma(guest, name):
    """The registers of the instance `name` ("dma0" to "dma3") at the guest's type."""
    return Registers(base_of(guest.platform_type, name), DMA)


def copy_words(guest, dma, source, destination, count):
    """Copies count words on channel 0 and lets the copy run."""
    guest.write32(dma.configuration, CONTROLLER_ENABLE)
    guest.write32(dma.source, source)
    guest.write32(dma.destination, destination)
    guest.write32(dma.lli, 0)
    guest.write32(dma.control, control_word(count))
    guest.write32(dma.config, CHANNEL_ENABLE | ERROR_MASK | TC_MASK)
    guest.wait_for(0.001)
