"""GPIO0 and GPIO1 on the whole board with the loop-back fixture enabled,
driven as a guest driver does: GPIO0's bit 15 raises the non-maskable
interrupt of both cores; its bits 13:11 choose the line that GPIO1's
output drives, which at the subsystem's types enters the secure control
block as a protection controller's interrupt and leaves it combined on
the Part's line of both cores."""

from collections import namedtuple

from guest_devices import Registers, base_of, each_type

GPIO = {"data": 0x000, "dataout": 0x004}
NMI_BIT = 1 << 15
SELECTOR_SHIFT = 11
# The Tarn secure map of the subsystem's secure control block.
TARN_SECURE = {"mpc_status": 0x01C, "ppc_status": 0x020, "ppc_clear": 0x024, "ppc_enable": 0x028,
               "msc_status": 0x030, "msc_clear": 0x034, "msc_enable": 0x038}

Selected = namedtuple("Selected", "selector status enable clear bit line")
# The fixture's selectors that reach the subsystem: mpc_in[31], ppc_in[23]
# and msc_in[15] (recorded in bit 31 of the MSC status), and their
# combined lines.
SELECTED = (Selected(4, "mpc_status", None, None, 1 << 31, 9),
            Selected(5, "ppc_status", "ppc_enable", "ppc_clear", 1 << 23, 10),
            Selected(6, "msc_status", "msc_enable", "msc_clear", 1 << 31, 11))


def gpio_pair(platform_type):
    return (Registers(base_of(platform_type, "GPIO0"), GPIO), Registers(base_of(platform_type, "GPIO1"), GPIO))


@each_type(0, 1, 2, 3)
def test_gpio0_bit_15_drives_the_non_maskable_interrupt_of_both_cores(guest):
    gpio0, _ = gpio_pair(guest.platform_type)
    guest.write32(gpio0.data, NMI_BIT)
    assert (guest.read32(gpio0.data), guest.read32(gpio0.dataout)) == (NMI_BIT, NMI_BIT)
    assert guest.nmi() == (1, 1)
    guest.write32(gpio0.dataout, 0)
    assert guest.nmi() == (0, 0)


@each_type(1, 2, 3)
def test_gpio1_drives_the_line_gpio0_selects_into_the_secure_control_block(guest):
    gpio0, gpio1 = gpio_pair(guest.platform_type)
    secure = Registers(base_of(guest.platform_type, "hlx200.secure_control_register_block.secure"), TARN_SECURE)
    for chosen in SELECTED:
        status = getattr(secure, chosen.status)
        if chosen.enable:
            guest.write32(getattr(secure, chosen.enable), chosen.bit)
        guest.write32(gpio0.data, chosen.selector << SELECTOR_SHIFT)
        assert guest.line(chosen.line) == (0, 0), "a new selector drove its line"
        # The line takes the state of GPIO1's bit 15.
        guest.write32(gpio1.data, NMI_BIT)
        assert (guest.read32(status), guest.line(chosen.line)) == (chosen.bit, (1, 1)), chosen
        if chosen.clear:
            guest.write32(getattr(secure, chosen.clear), chosen.bit)
        guest.write32(gpio1.data, 0)
        assert (guest.read32(status), guest.line(chosen.line)) == (0, (0, 0)), chosen
        if chosen.enable:
            guest.write32(getattr(secure, chosen.enable), 0)
    guest.write32(gpio0.data, 0)
