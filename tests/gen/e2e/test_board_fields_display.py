"""The display and network blocks' fields on the board, through cpu0 at
each platform type where the block is mapped: the touch-screen
interface's set and clear words, the audio window and every field of the
Ethernet controller (enabled, at type 0, bank by bank) written with ones
and with zeros and read back as their access says; a register of the
touch-screen controller read over the two-wire bus driven from nothing but
the page's bit positions; and a packet written, sent and acknowledged
through the Ethernet controller's data port and packet memory commands.
The LCD controller has no bus registers (it is reached through the serial
port and never answers), so the board cannot read its fields back."""

import os

import pytest

from board_maps import other_slaves
from field_checks import field_faults
from fields_display import FIELDS
from guest_devices import Guest, each_type
from page_fields import PageFields

# The controller's device address for writing and for reading, its
# identification register (register 0x00, two bytes) and a register it
# does not have (one byte, 0).
WRITE_ADDRESS, READ_ADDRESS = 0x82, 0x83
IDENTIFICATION = (0x08, 0x11)
ABSENT_REGISTER = 0x01

# Touch-screen fields left to the controller scenarios, and why the
# ones-and-zeros check cannot take them.
TOUCH_BY_SCENARIO = {"SDA": "a read gives the data line as the controller drives it, not what was written"}

ETHERNET_SETTINGS = {"zrk_tqb2.smsc_91c111.enabled": True}
BANK_SELECT = 0xE
# Ethernet fields left to the packet scenario, and why the ones-and-zeros
# check cannot take them: (bank, offset, lsb).
ETHERNET_BY_SCENARIO = {(2, 0x8, 0): "each access moves a packet byte",
                        (2, 0xC, 2): "set again at every read while the sent FIFO is empty",
                        (2, 0xC, 1): "set by a sent packet: the packet scenario acknowledges it",
                        # Write-1-to-clear flags the sweep cannot set.
                        (2, 0xC, 4): "set only when a received frame finds no room",
                        (2, 0xC, 6): "set only by received frames and the PHY"}
# Bank 0: TCR; bank 2: MMU_COMMAND, PNR, ALLOCATED, FIFO_PORTS, POINTER,
# DATA, INTERRUPT.
TCR, MMU_COMMAND, PNR, ALLOCATED, FIFO_PORTS, POINTER, DATA, INTERRUPT = (
    0x0, 0x0, 0x2, 0x3, 0x4, 0x6, 0x8, 0xC)
TXENA, AUTO_INCR = 1 << 0, 1 << 14
ALLOCATE, RELEASE_PNR, QUEUE_PNR = 1 << 5, 5 << 5, 6 << 5
TX_INT, TX_EMPTY_INT, ALLOC_INT = 1 << 1, 1 << 2, 1 << 3
FIFO_EMPTY = 0x80


def base_of(platform_type, name):
    return dict(other_slaves(platform_type))[name]


class TwoWireBus:
    """The touch-screen controller's bus, its lines raised and lowered
    through the set and clear words where the page puts them."""

    def __init__(self, guest):
        page = PageFields("touch_screen", "touchscreen_interface")
        self.guest = guest
        self.set_word = page.address("CTRL_STATUS", guest.platform_type)
        self.clear_word = page.address("CTRL_CLEAR", guest.platform_type)
        self.clock, self.data = page.mask("CTRL_STATUS", "SCL"), page.mask("CTRL_STATUS", "SDA")
        self.clock_low = page.mask("CTRL_CLEAR", "SCL_CLEAR")
        self.data_low = page.mask("CTRL_CLEAR", "SDA_CLEAR")

    def data_line(self, high):
        if high:
            self.guest.write32(self.set_word, self.data)
        else:
            self.guest.write32(self.clear_word, self.data_low)

    def clock_pulse(self):
        self.guest.write32(self.set_word, self.clock)
        self.guest.write32(self.clear_word, self.clock_low)

    def stop(self):
        """Data rising while the clock is high; both lines are left high."""
        self.guest.write32(self.clear_word, self.clock_low)
        self.data_line(False)
        self.guest.write32(self.set_word, self.clock)
        self.data_line(True)

    def send(self, byte):
        """Eight bits, most significant first, then a ninth clock with the
        data line left high; returns whether the controller acknowledged."""
        self.guest.write32(self.clear_word, self.clock_low)
        for bit in range(7, -1, -1):
            self.data_line(byte >> bit & 1)
            self.clock_pulse()
        self.data_line(True)
        self.clock_pulse()
        return self.read_data_line()

    def read_data_line(self):
        return int(self.guest.read32(self.set_word) & self.data != 0)

    def receive(self):
        """The eight bits of the byte being read out."""
        byte = 0
        for _ in range(8):
            byte = byte << 1 | self.read_data_line()
        return byte


@each_type(0, 1, 2, 3)
def test_the_touch_screen_words_read_back_as_their_access_says(guest):
    bus = TwoWireBus(guest)
    swept = [field for field in FIELDS["touch_screen"] if field.name not in TOUCH_BY_SCENARIO]
    assert field_faults(guest, base_of(guest.platform_type, "touchscreen_interface"), swept) == []
    # The clear word lowered the lines: leave them high, after a stop.
    bus.stop()


@each_type(0)
def test_the_audio_window_reads_0_whatever_is_written(guest):
    assert field_faults(guest, base_of(guest.platform_type, "tqb2_audio"), FIELDS["audio"]) == []


@each_type(0, 1, 2, 3)
def test_the_touch_screen_controller_answers_its_identification_over_the_page_bits(guest):
    bus = TwoWireBus(guest)
    assert read_register(bus, 0x00, 2) == IDENTIFICATION
    # Also leaves 0 to read out, as after reset.
    assert read_register(bus, ABSENT_REGISTER, 1) == (0,)


@each_type(0)
def test_the_touch_screen_controller_shows_the_pen_in_register_0x40_only_once_written(guest):
    """Register 0x40 reads its stored value, 0x90 after reset, with bit 7
    also set while the pen is down: with the pen up it reads 0x90 until the
    guest writes it."""
    bus = TwoWireBus(guest)
    assert read_register(bus, 0x40, 1) == (0x90,)
    write_register(bus, 0x40, 0x10)
    assert read_register(bus, 0x40, 1) == (0x10,)
    write_register(bus, 0x40, 0x90)
    assert read_register(bus, 0x40, 1) == (0x90,)


def write_register(bus, register, value):
    """0x82, the register and one data byte."""
    bus.stop()
    for byte in (WRITE_ADDRESS, register, value):
        assert bus.send(byte) == 1
    bus.stop()


def read_register(bus, register, count):
    """0x82, the register, a stop, 0x83 and `count` bytes read out."""
    bus.stop()
    assert bus.send(WRITE_ADDRESS) == 1
    assert bus.send(register) == 1
    bus.stop()
    assert bus.send(READ_ADDRESS) == 1
    read = [bus.receive()]
    for _ in range(count - 1):
        # Clocking a byte in loads the next byte out.
        assert bus.send(0xFF) == 1
        read.append(bus.receive())
    bus.stop()
    return tuple(read)


@pytest.fixture(scope="module")
def ethernet():
    """A type 0 board of its own with the Ethernet controller enabled, and
    the controller's registers."""
    guest = Guest(os.environ["ZRK_PROGRAM"], 0, **ETHERNET_SETTINGS)
    yield guest, base_of(0, "smsc_91c111")
    guest.stop_program()


def select_bank(guest, base, bank):
    guest.write(base + BANK_SELECT, [bank], byte_width=2)


def test_every_ethernet_field_reads_back_as_its_access_says(ethernet):
    guest, base = ethernet
    faults = []
    for bank in (0, 1, 2, 3, None):
        select_bank(guest, base, bank or 0)
        for width in (1, 2):
            fields = [field for field in FIELDS["ethernet"] if field.bank == bank and field.bytes == width
                      and (bank, field.offset, field.lsb) not in ETHERNET_BY_SCENARIO]
            faults += field_faults(guest, base, fields, byte_width=width)
    assert faults == []


def test_an_ethernet_packet_is_written_sent_and_acknowledged(ethernet):
    guest, base = ethernet

    def read(offset, width=2):
        return guest.read(base + offset, byte_width=width)[0]

    def write(offset, value, width=2):
        guest.write(base + offset, [value], byte_width=width)

    select_bank(guest, base, 2)
    write(MMU_COMMAND, ALLOCATE)
    packet = read(ALLOCATED, 1)
    assert packet < FIFO_EMPTY and read(INTERRUPT, 1) & ALLOC_INT
    write(PNR, packet, 1)
    # Status word, byte count (header, 4 data bytes, pad, control byte), data.
    frame = [0x0000, 10, 0x2211, 0x4433, 0x0000]
    write(POINTER, AUTO_INCR)
    for word in frame:
        write(DATA, word)
    write(POINTER, AUTO_INCR)
    assert [read(DATA) for _ in frame] == frame
    assert read(POINTER) == AUTO_INCR | 2 * len(frame)

    select_bank(guest, base, 0)
    write(TCR, TXENA)
    select_bank(guest, base, 2)
    write(MMU_COMMAND, QUEUE_PNR)
    # Sent: the packet's number heads the sent FIFO, TX_INT replaces TX_EMPTY_INT.
    assert read(FIFO_PORTS) & 0xFF == packet
    assert read(INTERRUPT, 1) & (TX_INT | TX_EMPTY_INT) == TX_INT
    write(INTERRUPT, TX_INT, 1)
    assert read(FIFO_PORTS) & 0xFF == FIFO_EMPTY
    assert read(INTERRUPT, 1) & (TX_INT | TX_EMPTY_INT) == TX_EMPTY_INT
    write(MMU_COMMAND, RELEASE_PNR)
    select_bank(guest, base, 0)
    write(TCR, 0)

