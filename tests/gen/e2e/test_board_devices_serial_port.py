"""The synchronous serial port on the whole board, driven as a guest driver
does. The board's port has no loop-back: what it sends goes to the LCD
controller, which never answers, so a read finds the receive FIFO empty,
reads 0 and raises the receive interrupt on the port's line of both
cores; the interrupt clear drops the combined line and keeps the raw
status."""

from guest_devices import Registers, base_of, each_type

SSP = {"cr0": 0x000, "cr1": 0x004, "dr": 0x008, "sr": 0x00C, "cpsr": 0x010, "imsc": 0x014, "ris": 0x018,
       "mis": 0x01C, "icr": 0x020}
TRANSMIT_EMPTY, TRANSMIT_NOT_FULL, RECEIVE_NOT_EMPTY = 1 << 0, 1 << 1, 1 << 2
RECEIVE_INTERRUPT = 1 << 2
CLEAR_TIMEOUT = 1 << 1
# The router's line of the port's combined interrupt (its input `lcd`).
LINE = {0: 11, 1: 52}


@each_type(0, 1, 2, 3)
def test_the_serial_port_sends_reads_an_empty_fifo_and_interrupts(guest):
    ssp = Registers(base_of(guest.platform_type, "bs223_ssp_tqb2"), SSP)
    line = LINE[min(guest.platform_type, 1)]
    guest.write32(ssp.cpsr, 0xFF)
    assert guest.read32(ssp.cpsr) == 0xFE
    for word in (0x1234, 0xABCD5678):
        guest.write32(ssp.dr, word)
        assert guest.read32(ssp.sr) == TRANSMIT_EMPTY | TRANSMIT_NOT_FULL | RECEIVE_NOT_EMPTY
    assert guest.line(line) == (0, 0)

    guest.write32(ssp.imsc, RECEIVE_INTERRUPT)
    assert guest.read32(ssp.dr) == 0, "a word came back"
    assert guest.read32(ssp.ris) & RECEIVE_INTERRUPT and guest.read32(ssp.mis) == RECEIVE_INTERRUPT
    assert guest.line(line) == (1, 1)

    guest.write32(ssp.icr, CLEAR_TIMEOUT)
    assert guest.line(line) == (0, 0)
    assert guest.read32(ssp.mis) == RECEIVE_INTERRUPT, "the clear changed the status"
    guest.write32(ssp.imsc, 0)
