"""The touch-screen controller on the whole board, reached as a guest's
driver reaches it: its two-wire serial bus bit-banged through the touch
screen's set and clear words. With the pen up (no window), its registers
read their values after reset as the controller's description lists them
and as the component reference gives them; CONTROL (0x40) reads 0x90, its
bit 7 set with the pen up; a written register keeps its byte. Both lines
are high after reset, as the reference's table of the lines gives them, and
a driver that opens each transfer as the reference says reads its first
transfer right."""

import pytest

from board_program import start_board  # noqa: F401 - a fixture
from reference_page import read_page

TOUCH_SCREEN = 0x50022000  # touchscreen_interface at type 0
SET, CLEAR = 0x0, 0x4
SCL, SDA = 1 << 0, 1 << 1
WRITE_ADDRESS, READ_ADDRESS = 0x82, 0x83
# The controller's registers with the pen up, from its description: (value,
# bytes read out); the position and sample registers are left out (they
# follow the front panel). Registers it lacks read one byte 0.
AFTER_RESET = {0x00: (0x0811, 2), 0x02: (0x03, 1), 0x09: (0, 1), 0x0A: (0, 1), 0x0B: (0x10, 1),
               0x40: (0x90, 1), 0x41: (0, 1), 0x42: (1, 1), 0x44: (1, 1), 0x46: (1, 1), 0x48: (1, 1),
               0x4A: (1, 1), 0x4B: (1, 1), 0x51: (0, 1), 0x03: (0, 1), 0xFF: (0, 1)}
CONTROL, KEPT, PRESSURE = 0x40, 0x41, 0x51
UNLISTED = {0x03, 0xFF}  # numbers the controller has no register at


# The lines after reset, as the controller's description gives them:
# name: (bit in the set and clear words, level).
LINES_AFTER_RESET = {"SCL": (0, 1), "SDA": (1, 1)}


class TwoWire:
    """The guest's side of the serial bus as the component reference tells
    a driver to drive it: each transfer opens with a stop that leaves the
    clock low (the lines are high after reset), each byte takes nine clocks
    (the ninth with the data line low, so no acknowledge is pending)."""

    def __init__(self, memory):
        self.memory = memory

    def _set(self, bits):
        self.memory.write32(TOUCH_SCREEN + SET, bits)

    def _clear(self, bits):
        self.memory.write32(TOUCH_SCREEN + CLEAR, bits)

    def _clock(self, bit):
        (self._set if bit else self._clear)(SDA)
        self.pulse()

    def send(self, byte):
        for shift in range(7, -1, -1):
            self._clock(byte >> shift & 1)
        self._clock(0)

    def pulse(self):
        self._set(SCL)
        self._clear(SCL)

    def stop(self):
        """The opening the page gives: SDA low, SCL high, SDA high (the
        stop), SCL low."""
        self._clear(SDA)
        self._set(SCL)
        self._set(SDA)
        self._clear(SCL)

    def read_status(self):
        return self.memory.read32(TOUCH_SCREEN + SET)

    def read_bits(self):
        value = 0
        for _ in range(8):
            value = value << 1 | (self.read_status() & SDA and 1)
        return value

    def read_register(self, number, count):
        self.stop()
        self.send(WRITE_ADDRESS)
        self.send(number)
        self.stop()
        self.send(READ_ADDRESS)
        value = self.read_bits()
        for _ in range(count - 1):
            self.send(0)  # nine clocks load the next byte
            value = value << 8 | self.read_bits()
        self.stop()
        return value

    def write_register(self, number, byte):
        self.stop()
        for sent in (WRITE_ADDRESS, number, byte):
            self.send(sent)
        self.stop()


@pytest.fixture
def bus(start_board):
    return TwoWire(start_board().guest())


def test_the_registers_read_their_values_after_reset_as_the_reference_gives_them(bus):
    # The board's first transfer among them, opened as the page says.
    read = {number: bus.read_register(number, count) for number, (_, count) in AFTER_RESET.items()}
    assert read == {number: value for number, (value, _) in AFTER_RESET.items()}
    page = {register.offset: (register.reset, register.bytes)
            for register in read_page().registers["touch_screen_controller"] if not register.skip}
    assert page == {number: shown for number, shown in AFTER_RESET.items() if number in page}
    # The page marks the pressure as following the pen, so it is not read back.
    assert set(page) == set(AFTER_RESET) - UNLISTED - {PRESSURE}


def test_a_written_register_keeps_its_byte(bus):
    bus.write_register(KEPT, 0x5A)
    bus.write_register(CONTROL, 0x10)  # bit 7 clear: with the pen up it reads 0
    assert (bus.read_register(KEPT, 1), bus.read_register(CONTROL, 1)) == (0x5A, 0x10)


def test_the_lines_start_as_the_page_gives_them(bus):
    assert read_page().touch_lines == LINES_AFTER_RESET
    # With the clock high after reset, the first of nine clock pulses is no
    # rising edge: eight bits are taken and no byte ends, so nothing is
    # acknowledged. The tenth ends the byte with the data line still high
    # as reset left it: the controller acknowledges, a read gives SDA once.
    for _ in range(9):
        bus.pulse()
    assert bus.read_status() == 0
    bus.pulse()
    assert bus.read_status() == SDA
