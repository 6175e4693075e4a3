"""The Ethernet controller's PHY on the whole board, reached as a guest's
driver reaches it: management frames bit-banged through the low byte of MGMT
(bank 3, 0x8). Its registers read their values after reset as the PHY's
description lists them and as the component reference gives them; CONTROL
keeps what is written but its top bit; and its loop-back bit, the second way
to loop a frame back, brings a frame sent to the receiver."""

import pytest

import guest_frames as f
from board_program import settings, start_board  # noqa: F401 - start_board is a fixture
from guest_eth import BANK_SELECT, MIN_FRAME_BYTES, GuestEthernet
from reference_page import read_page

TIMEOUT = 60
MGMT, MGMT_BANK = 0x8, 3
DATA_TO_PHY, DATA_FROM_PHY, CLOCK = 0x1, 0x2, 0x4
READ, WRITE, BOTH, NEITHER = (1, 0), (0, 1), (1, 1), (0, 0)
CONTROL, LOOPBACK = 0, 0x4000
ADVERTISEMENT = 4  # a register that keeps all 16 bits written
# The PHY's registers after reset, from its description; all others read 0.
AFTER_RESET = {0: 0x3000, 1: 0x782D, 2: 0x0016, 3: 0xF840, 4: 0x01E1,
               16: 0x0022, 17: 0xFF00, 18: 0x0080, 19: 0xFFC0, 20: 0x00A0}


class PhyManagement:
    """Management frames to PHY address 0, most significant bit first; each
    leaves the bank selected as it found it."""

    def __init__(self, ethernet):
        self.ethernet = ethernet

    def _mgmt(self, value=None):
        address = self.ethernet.base + MGMT
        if value is None:
            return self.ethernet.memory.read(address, byte_width=2)[0]
        self.ethernet.memory.write(address, [value], byte_width=2)

    def _clock(self, bit):
        self._mgmt(bit)
        self._mgmt(bit | CLOCK)
        return self._mgmt() & DATA_FROM_PHY and 1

    def _header(self, opcode, number):
        bits = [1] * 32 + [0, 1, *opcode] + [0] * 5 + [number >> shift & 1 for shift in range(4, -1, -1)]
        for bit in bits:
            self._clock(bit)

    def _in_bank_3(self, frame):
        found = self.ethernet.memory.read(self.ethernet.base + BANK_SELECT, byte_width=2)[0] & 0xFF
        self.ethernet.select_bank(MGMT_BANK)
        try:
            return frame()
        finally:
            self.ethernet.select_bank(found)

    def frame(self, opcode, number, value=0):
        """One frame carrying `value` in its data bits; returns the bits the
        PHY shows on MGMT bit 1 meanwhile, from the second turnaround clock
        on."""
        def run():
            self._header(opcode, number)
            self._clock(1)
            shown = self._clock(0)
            for shift in range(15, -1, -1):
                bit = self._clock(value >> shift & 1)
                if shift:  # the sixteenth data clock ends the frame
                    shown = shown << 1 | bit
            return shown
        return self._in_bank_3(run)

    def read(self, number):
        return self.frame(READ, number)

    def write(self, number, value):
        self.frame(WRITE, number, value)


@pytest.fixture
def ethernet(start_board):
    board = start_board(*settings(**{"zrk_tqb2.smsc_91c111.enabled": True}))
    memory = board.guest()
    ethernet = GuestEthernet(memory)
    ethernet.board = board
    return ethernet


def test_the_phy_registers_read_their_values_after_reset_as_the_reference_gives_them(ethernet):
    phy = PhyManagement(ethernet)
    read = {number: phy.read(number) for number in range(32)}
    assert read == {number: AFTER_RESET.get(number, 0) for number in range(32)}
    page = {register.offset: register.reset for register in read_page().registers["ethernet_phy"]}
    assert page == AFTER_RESET


def test_control_keeps_what_is_written_but_its_top_bit(ethernet):
    phy = PhyManagement(ethernet)
    phy.write(CONTROL, 0xC000)
    assert phy.read(CONTROL) == 0x4000
    phy.write(CONTROL, AFTER_RESET[CONTROL])
    assert phy.read(CONTROL) == AFTER_RESET[CONTROL]


def test_a_frame_sent_with_the_phy_in_loop_back_comes_back_to_the_receiver(ethernet):
    ethernet.board.run(ethernet.memory.client)
    ethernet.start()
    PhyManagement(ethernet).write(CONTROL, AFTER_RESET[CONTROL] | LOOPBACK)
    frame = f.ethernet(f.BROADCAST_MAC, ethernet.mac, 0x88B5, b"looped by the PHY " * 4)
    ethernet.send(frame, timeout=TIMEOUT)
    assert ethernet.receive(timeout=TIMEOUT) == frame.ljust(MIN_FRAME_BYTES, b"\0")


def test_opcode_1_1_reads_and_writes_at_once_and_0_0_does_neither(ethernet):
    phy = PhyManagement(ethernet)
    assert phy.frame(BOTH, ADVERTISEMENT, 0x0A0A) == AFTER_RESET[ADVERTISEMENT]
    assert phy.read(ADVERTISEMENT) == 0x0A0A
    assert phy.frame(NEITHER, ADVERTISEMENT, 0x5555) == 0
    assert phy.read(ADVERTISEMENT) == 0x0A0A
    phy.write(ADVERTISEMENT, AFTER_RESET[ADVERTISEMENT])
    assert phy.read(ADVERTISEMENT) == AFTER_RESET[ADVERTISEMENT]
