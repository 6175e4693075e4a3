"""The peripheral kit's register blocks as their descriptions give them:
timers, dual timers and the four-timer block, UART, GPIO, watchdog, system
control block, synchronous serial port, small DMA controller, FPGA system
control and the VGA interface's register window."""

from register_tables import COMPONENT_ID, Block, Write, id_bytes, peripheral_id

TIMER = Block("QWELL_Timer", {0x000: 0, 0x004: 0, 0x008: 0, 0x00C: 0, 0x010: 0, **peripheral_id(0x822, 1)},
              write=Write(0x008, 0x1234, 0x1234), read_only=0xFE0)

# One timer of a dual timer: Load, Value, Control, IntClr (reads 0xFF), RIS,
# MIS, BGLoad; timer 2 repeats it 0x20 further on.
_ONE_TIMER = {0x00: 0, 0x04: 0xFFFFFFFF, 0x08: 0x20, 0x0C: 0xFF, 0x10: 0, 0x14: 0, 0x18: 0}
_DUAL_TIMER = {**_ONE_TIMER, **{offset + 0x20: value for offset, value in _ONE_TIMER.items()},
               0x1C: 0, 0x3C: 0, 0x40: 0}

DUAL_TIMER = Block("QWELL_DualTimer", {**_DUAL_TIMER, **peripheral_id(0x823, 1)},
                   write=Write(0x018, 0x12345678, 0x12345678), read_only=0x010)


def _four_timer_window():
    """Dual timers 0 to 2 at window offsets 0x00, 0x40, 0x80 (their 0x00 to
    0x3F), dual timer 3 at 0xC0 (its 0x00 to 0x2F only); 0xF0 and up are dual
    timer 0's, its identification block included."""
    window = {}
    for base, end in ((0x00, 0x40), (0x40, 0x40), (0x80, 0x40), (0xC0, 0x30)):
        window.update({base + offset: value for offset, value in _DUAL_TIMER.items() if offset < end})
    return {**window, **peripheral_id(0x823, 1)}


FOUR_TIMER = Block("TAVI_DualTimer", _four_timer_window(), write=Write(0x098, 0xCAFE, 0xCAFE), read_only=0x090)

UART = Block("QWELL_UART", {0x000: 0, 0x004: 0, 0x008: 0, 0x00C: 0, 0x010: 16, 0x014: 0,
                            **id_bytes(0x05, 0x21, 0x78, 0x1A)},
             write=Write(0x010, 0x12345, 0x12345), read_only=0xFE0)

GPIO = Block("QWELL_GPIO", {0x000: 0, 0x004: 0, 0x008: 0, 0x00C: 0, 0x03C: 0, 0xC00: 0,
                            **id_bytes(0x05, 0x20, 0x78, 0x1A)},
             write=Write(0x004, 0xA5A5, 0xA5A5), read_only=0xFE0)

# Reset reloads the count from 0xFFFFFFFF; the board is held at time 0, so
# VALUE (0x004) still shows the whole count.
WATCHDOG = Block("QWELL_Watchdog", {0x000: 0xFFFFFFFF, 0x004: 0xFFFFFFFF, 0x008: 0, 0x00C: 0, 0x010: 0, 0x014: 0,
                                    0xC00: 0, 0xF00: 0, 0xF04: 0, **id_bytes(0x05, 0x24, 0x78, 0x1A)},
                 write=Write(0x000, 0x1234, 0x1234), read_only=0x010)

SYSTEM_CONTROL_BLOCK = Block("QWELL_SysCtrl", {0x000: 0, 0x004: 0, 0x008: 0, 0x00C: 0, 0x010: 0, 0x014: 0,
                                               **id_bytes(0x05, 0x26, 0x78, 0x1A)},
                             write=Write(0x00C, 0x12345678, 0x12345678), read_only=0xFE0)

# The data register (0x008) is left out: reading it pops the receive FIFO.
# SSPSR bit 2 shows whether the receive FIFO holds words (0x3 while empty),
# as the project decided, where the description has it read 1 always.
SERIAL_PORT = Block("BS223_SSP_TQB2", {0x000: 0, 0x004: 0, 0x00C: 0x3, 0x010: 0, 0x014: 0, 0x018: 0x8, 0x01C: 0,
                                       0x020: 0, 0x024: 0, 0xFE0: 0x23, 0xFE4: 0xC2, 0xFE8: 0x05, 0xFEC: 0x00,
                                       **COMPONENT_ID},
                    write=Write(0x000, 0xC7C7, 0xC7C7), read_only=0x018)


def _small_dma_channel(channel):
    base = 0x100 + 0x20 * channel
    return {base + offset: 0 for offset in range(0, 0x20, 4)}


# The software request registers (0x020 to 0x02C) show the request lines,
# none of which is raised after reset.
SMALL_DMA = Block("BD417_DMAC", {**{offset: 0 for offset in range(0, 0x38, 4)},
                                 **_small_dma_channel(0), **_small_dma_channel(7),
                                 0xFE0: 0x17, 0xFE4: 0xC4, 0xFE8: 0x15, 0xFEC: 0x0A, **COMPONENT_ID},
                  write=Write(0x100, 0x12345678, 0x12345678), read_only=0x014)

# Within one tick of its clock each access to COUNTER, PRESCALE or PSCNTR
# counts one scaled unit more: with PRESCALE 0 after reset, the first (the
# COUNTER read, registers being read in ascending order) makes COUNTER 1.
# BUTTON asks the board's push buttons and is left out; the FPGA block has no
# read-only register.
FPGA_SYSTEM_CONTROL = Block("FPGA_SysCtrl", {0x000: 0, 0x004: 0, 0x00C: 0, 0x010: 0, 0x014: 0, 0x018: 1,
                                             0x01C: 0, 0x020: 0, 0x024: 0, 0x028: 0, 0x04C: 0},
                            write=Write(0x04C, 0xA5A50009, 0xA5A50009))

# SCC_ID: 0x5C040000 with the board's AN 494 in bits 15:4, variant 0 and
# revision 1; the LED and DIP switch registers answer the display model.
VGA_REGISTERS = Block("TQB2_VGA", {0xFF0: 0, 0xFF4: 0, 0xFF8: 0x03200708, 0xFFC: 0x5C041EE1}, read_only=0xFF8)
