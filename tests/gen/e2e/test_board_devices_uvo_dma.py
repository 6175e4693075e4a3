"""The UVO DMA controller on the whole board (platform type 0), driven as a
guest driver does through channel 0: a one-dimensional copy, a
two-dimensional copy, a fill, a chain of two commands linked in memory, a
bus error and a stop, each with the channel's status, the controller's
channel interrupt status and any-channel interrupt, and the channel's line
of both cores; and a running copy stopped by the board's reset."""

import pytest

from guest_devices import Registers, base_of, each_type

CHANNEL = {"cmd": 0x00, "status": 0x04, "intren": 0x08, "ctrl": 0x0C, "src": 0x10, "des": 0x18, "xsize": 0x20,
           "xaddrinc": 0x30, "ystride": 0x34, "fillval": 0x38, "ysize": 0x3C, "linkaddr": 0x78, "errinfo": 0x90}
SECURE_CONTROL = {"chintrstatus": 0x100, "status": 0x108, "ctrl": 0x10C}
CHANNEL_0 = 0x1000
LINE = 32  # the line of channel 0's interrupt at type 0

ENABLECMD, STOPCMD = 1 << 0, 1 << 3
INTR_DONE, INTR_ERR, INTR_STOPPED = 1 << 0, 1 << 1, 1 << 3
STAT_DONE, STAT_ERR, STAT_STOPPED = 1 << 16, 1 << 17, 1 << 19
INTREN = INTR_DONE | INTR_ERR | INTR_STOPPED
INTREN_ANYCHINTR = INTR_ANYCHINTR = 1 << 0
BUSERR, CFGERR = 1 << 0, 1 << 1
# CH_CTRL: word units, X and Y transfer types, done at the end of each command.
WORD_UNITS, DOUBLE_WORD_UNITS, DONE_AT_END = 2, 3, 1 << 21
CONTINUE, FILL = 1, 3
LINKADDREN = 1 << 0
# A command link header's bits for the registers its element loads.
HEADER_CTRL, HEADER_SRC, HEADER_DES, HEADER_XSIZE, HEADER_LINK = 1 << 3, 1 << 4, 1 << 6, 1 << 8, 1 << 30

SOURCE, DESTINATION, LINKS = 0x20003000, 0x21001000, 0x20004000
UNMAPPED = 0xF0000000
LONG_COPY = 8192  # words: a copy far longer than the watchdog's two time-outs
# The board's watchdog: a load of 1000 cycles, and its unlock key as the README gives it.
WATCHDOG = {"load": 0x000, "control": 0x008, "lock": 0xC00}
WATCHDOG_INTERRUPT_ENABLE, WATCHDOG_RESET_ENABLE = 1 << 0, 1 << 1
WATCHDOG_LOAD, UNLOCK_KEY = 1000, 0x5A7C0DE5


def ctrl(xtype, ytype=0):
    return WORD_UNITS | xtype << 9 | ytype << 12 | DONE_AT_END


def pair(source, destination):
    """A register of a source half (bits 15:0) and a destination half."""
    return source | destination << 16


class UvoDmac:
    """Channel 0 of the board's UVO DMA controller, secure, as a driver
    sees it."""

    def __init__(self, guest):
        base = base_of(guest.platform_type, "tqb2_uvo_dmac")
        self.guest = guest
        self.channel = Registers(base + CHANNEL_0, CHANNEL)
        self.secure = Registers(base, SECURE_CONTROL)
        guest.write32(self.secure.ctrl, INTREN_ANYCHINTR)

    def run(self, **registers):
        """Programs the channel (register name to value), enables it and
        lets the command run."""
        guest = self.guest
        guest.write32(self.channel.intren, INTREN)
        guest.write32(self.channel.xaddrinc, pair(1, 1))
        for name, value in registers.items():
            guest.write32(getattr(self.channel, name), value)
        guest.write32(self.channel.cmd, ENABLECMD)
        guest.wait_for(0.001)

    def outcome(self):
        """CH_STATUS, CHINTRSTATUS0, INTR_ANYCHINTR and the channel's line."""
        guest = self.guest
        return (guest.read32(self.channel.status), guest.read32(self.secure.chintrstatus),
                guest.read32(self.secure.status) & INTR_ANYCHINTR, guest.line(LINE))

    def clear(self, status):
        """Clears the status bits as a driver's handler does: the line falls."""
        self.guest.write32(self.channel.status, status)
        assert self.outcome() == (0, 0, 0, (0, 0))


def raised(status):
    return (status, 1, 1, (1, 1))


@pytest.fixture
def uvo(guest):
    return UvoDmac(guest)


def words(first, count):
    return [first + index for index in range(count)]


@each_type(0)
def test_a_one_dimensional_copy(guest, uvo):
    guest.write(SOURCE, words(0xAB000000, 16))
    uvo.run(ctrl=ctrl(CONTINUE), src=SOURCE, des=DESTINATION, xsize=pair(16, 16))
    assert guest.read(DESTINATION, 16) == words(0xAB000000, 16)
    assert uvo.outcome() == raised(STAT_DONE | INTR_DONE)
    uvo.clear(STAT_DONE)


@each_type(0)
def test_a_two_dimensional_copy_gathers_lines_by_their_strides(guest, uvo):
    # Four lines of four words, eight words apart, into four words apart.
    matrix = words(0x2D000000, 32)
    guest.write(SOURCE, matrix)
    guest.write(DESTINATION, [0] * 16)
    uvo.run(ctrl=ctrl(CONTINUE, CONTINUE), src=SOURCE, des=DESTINATION, xsize=pair(4, 4), ysize=pair(4, 4),
            ystride=pair(8, 4))
    assert guest.read(DESTINATION, 16) == [matrix[8 * line + column] for line in range(4) for column in range(4)]
    assert uvo.outcome() == raised(STAT_DONE | INTR_DONE)
    uvo.clear(STAT_DONE)


@each_type(0)
def test_a_fill_writes_the_fill_value_once_the_source_is_used_up(guest, uvo):
    guest.write(SOURCE, words(0xF0000000, 4))
    uvo.run(ctrl=ctrl(FILL), src=SOURCE, des=DESTINATION, xsize=pair(4, 8), fillval=0x0F1110F1)
    assert guest.read(DESTINATION, 8) == words(0xF0000000, 4) + [0x0F1110F1] * 4
    assert uvo.outcome() == raised(STAT_DONE | INTR_DONE)
    uvo.clear(STAT_DONE)


@each_type(0)
def test_a_chain_of_two_commands_linked_in_memory(guest, uvo):
    first, second = LINKS, LINKS + 0x40
    header = HEADER_CTRL | HEADER_SRC | HEADER_DES | HEADER_XSIZE | HEADER_LINK
    guest.write(first, [header, ctrl(CONTINUE), SOURCE, DESTINATION, pair(4, 4), second | LINKADDREN])
    guest.write(second, [header, ctrl(CONTINUE), SOURCE + 0x20, DESTINATION + 0x20, pair(4, 4), 0])
    guest.write(SOURCE, words(0x11C00000, 16))
    guest.write(DESTINATION, [0] * 16)
    # The command in the registers moves nothing: it only links.
    uvo.run(ctrl=ctrl(0), linkaddr=first | LINKADDREN)
    assert guest.read(DESTINATION, 16) == words(0x11C00000, 4) + [0] * 4 + words(0x11C00008, 4) + [0] * 4
    assert uvo.outcome() == raised(STAT_DONE | INTR_DONE)
    assert guest.read32(uvo.channel.linkaddr) == 0
    uvo.clear(STAT_DONE)


@each_type(0)
def test_a_bus_error_on_an_unmapped_source(guest, uvo):
    uvo.run(ctrl=ctrl(CONTINUE), src=UNMAPPED, des=DESTINATION, xsize=pair(4, 4))
    assert uvo.outcome() == raised(STAT_ERR | INTR_ERR)
    assert guest.read32(uvo.channel.errinfo) & BUSERR
    uvo.clear(STAT_ERR)
    assert guest.read32(uvo.channel.errinfo) == 0


@each_type(0)
def test_a_refused_enable_for_units_wider_than_the_bus(guest, uvo):
    uvo.run(ctrl=ctrl(CONTINUE) | DOUBLE_WORD_UNITS, src=SOURCE, des=DESTINATION, xsize=pair(4, 4))
    assert guest.read32(uvo.channel.cmd) & ENABLECMD == 0
    assert guest.read32(uvo.channel.errinfo) & CFGERR
    assert uvo.outcome() == raised(STAT_ERR | INTR_ERR)
    uvo.clear(STAT_ERR)


def start_long_copy(guest, uvo):
    """A copy of LONG_COPY words from SOURCE to DESTINATION, enabled; no
    time has passed."""
    guest.write(SOURCE, words(0x5C000000, LONG_COPY))
    guest.write(DESTINATION, [0] * LONG_COPY)
    guest.write32(uvo.channel.intren, INTREN)
    for name, value in (("ctrl", ctrl(CONTINUE)), ("src", SOURCE), ("des", DESTINATION),
                        ("xsize", pair(LONG_COPY, LONG_COPY)), ("xaddrinc", pair(1, 1)), ("cmd", ENABLECMD)):
        guest.write32(getattr(uvo.channel, name), value)


@each_type(0)
def test_a_stop_right_after_the_enable_moves_nothing_and_keeps_the_channel_in_the_combined_interrupt(guest, uvo):
    start_long_copy(guest, uvo)
    guest.write32(uvo.channel.cmd, STOPCMD)
    guest.wait_for(0.001)
    assert uvo.outcome() == raised(STAT_STOPPED | INTR_STOPPED)
    assert guest.read32(uvo.channel.cmd) & ENABLECMD == 0
    assert guest.read(DESTINATION, LONG_COPY) == [0] * LONG_COPY
    uvo.clear(STAT_STOPPED)


@each_type(0)
def test_the_board_reset_of_the_watchdog_stops_a_running_copy(guest, uvo):
    # The watchdog times out twice in 2 * WATCHDOG_LOAD cycles, long before
    # the copy could end: its second time-out resets the board.
    watchdog = Registers(base_of(0, "qwell_watchdog"), WATCHDOG)
    guest.write32(watchdog.lock, UNLOCK_KEY)
    guest.write32(watchdog.load, WATCHDOG_LOAD)
    start_long_copy(guest, uvo)
    guest.write32(watchdog.control, WATCHDOG_INTERRUPT_ENABLE | WATCHDOG_RESET_ENABLE)
    guest.wait_for(0.001)
    assert guest.read32(watchdog.control) == 0, "the watchdog did not reset the board"
    assert (guest.read32(uvo.channel.cmd), guest.read32(uvo.channel.status)) == (0, 0)
    copied = guest.read(DESTINATION, LONG_COPY)
    written = next((index for index, word in enumerate(copied) if word == 0), LONG_COPY)
    assert 0 < written < LONG_COPY
    assert copied == words(0x5C000000, written) + [0] * (LONG_COPY - written)
    guest.wait_for(0.01)
    assert guest.read(DESTINATION, LONG_COPY) == copied, "the copy went on after the reset"
