"""The display blocks' fields on the board, through cpu0 at each platform
type where the block is mapped: the touch-screen interface's set and clear
words and the audio window written with ones and with zeros and read back
as their access says, and a register of the touch-screen controller read
over the two-wire bus driven from nothing but the page's bit positions.
The LCD controller has no bus registers (it is reached through the serial
port and never answers), so the board cannot read its fields back."""

from board_maps import other_slaves
from field_checks import field_faults
from fields_display import FIELDS
from guest_devices import each_type
from page_fields import PageFields

# The controller's device address for writing and for reading, its
# identification register (register 0x00, two bytes) and a register it
# does not have (one byte, 0).
WRITE_ADDRESS, READ_ADDRESS = 0x82, 0x83
IDENTIFICATION = (0x08, 0x11)
ABSENT_REGISTER = 0x01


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
    assert field_faults(guest, base_of(guest.platform_type, "touchscreen_interface"), FIELDS["touch_screen"]) == []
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
