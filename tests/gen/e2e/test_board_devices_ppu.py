"""A power policy unit on the whole board (platform type 2, where the
processor subsystem maps them), driven as a guest power driver does: a
requested power-up and power-down, the unit's power status, its interrupt
status and its line of both cores, cleared by writing ones."""

from guest_devices import Registers, base_of, each_type

PPU = {"pwpr": 0x000, "pwsr": 0x004, "isr": 0x034, "iesr": 0x038}
OFF, ON = 0, 6
MODE = 0x7
# PPU_ISR: a static transition completed, a power-down on a unit with
# device channels, a wake-request edge (also what a power-up reports).
STATIC_DONE, POWERED_DOWN, WAKE_EDGE = 1 << 0, 1 << 16, 1 << 22
REPORT_POWER_UP = 1 << 12  # PPU_IESR bits 13:12 not 0
# The crypto power domain's unit only reports its state to the power
# dependency matrix, and uses no device-active signal.
UNIT, LINE = "hlx200.crypto_ppu", 20


@each_type(2)
def test_a_power_policy_unit_powers_its_domain_up_and_down(guest):
    ppu = Registers(base_of(guest.platform_type, UNIT), PPU)
    assert (guest.read32(ppu.pwsr) & MODE, guest.line(LINE)) == (OFF, (0, 0))

    guest.write32(ppu.iesr, REPORT_POWER_UP)
    guest.write32(ppu.pwpr, ON)
    assert (guest.read32(ppu.pwsr) & MODE, guest.read32(ppu.isr)) == (ON, WAKE_EDGE)
    assert guest.line(LINE) == (1, 1)
    guest.write32(ppu.isr, WAKE_EDGE)
    assert (guest.read32(ppu.isr), guest.line(LINE)) == (0, (0, 0))

    # Without the device-active signal the power-down completes at once.
    guest.write32(ppu.iesr, 0)
    guest.write32(ppu.pwpr, OFF)
    assert (guest.read32(ppu.pwsr) & MODE, guest.read32(ppu.isr)) == (OFF, STATIC_DONE | POWERED_DOWN)
    assert guest.line(LINE) == (1, 1)
    # The line falls only with the whole status: the power-down report holds it.
    guest.write32(ppu.isr, STATIC_DONE)
    assert (guest.read32(ppu.isr), guest.line(LINE)) == (POWERED_DOWN, (1, 1))
    guest.write32(ppu.isr, 0xFFFFFFFF)
    assert (guest.read32(ppu.isr), guest.line(LINE)) == (0, (0, 0))


@each_type(2)
def test_a_power_up_leaves_the_power_down_report_while_no_wake_edge_is_selected(guest):
    """A power-up clears PPU_ISR bit 16 (and sets bit 22) only while
    PPU_IESR bits 13:12 are not 0; at 0, their value after reset, it leaves
    the report set and the line up, until the report is written 1."""
    ppu = Registers(base_of(guest.platform_type, UNIT), PPU)
    guest.write32(ppu.iesr, 0)
    guest.write32(ppu.pwpr, OFF)
    guest.write32(ppu.isr, STATIC_DONE)
    assert (guest.read32(ppu.isr), guest.line(LINE)) == (POWERED_DOWN, (1, 1))

    guest.write32(ppu.pwpr, ON)
    assert guest.read32(ppu.pwsr) & MODE == ON
    assert (guest.read32(ppu.isr), guest.line(LINE)) == (POWERED_DOWN, (1, 1))
    guest.write32(ppu.isr, POWERED_DOWN)
    assert (guest.read32(ppu.isr), guest.line(LINE)) == (0, (0, 0))
    # Back to the state after reset: the domain off, nothing reported.
    guest.write32(ppu.pwpr, OFF)
    guest.write32(ppu.isr, 0xFFFFFFFF)
    assert (guest.read32(ppu.pwsr) & MODE, guest.read32(ppu.isr), guest.line(LINE)) == (OFF, 0, (0, 0))
