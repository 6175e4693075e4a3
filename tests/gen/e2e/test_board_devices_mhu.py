"""The message handling units on the whole board, driven as guest drivers
do: a doorbell rung for one processor raises that processor's line alone,
and its clear drops it. At the Tarn Kit's type the units are inert."""

from collections import namedtuple

from guest_devices import Registers, base_of, each_type

MHU = {"cpu0_status": 0x000, "cpu0_set": 0x004, "cpu0_clear": 0x008,
       "cpu1_status": 0x010, "cpu1_set": 0x014, "cpu1_clear": 0x018}
Unit = namedtuple("Unit", "name line")
UNITS = (Unit("hlx200.mhu0", 6), Unit("hlx200.mhu1", 7))


def units(guest):
    return [(Registers(base_of(guest.platform_type, unit.name), MHU), unit) for unit in UNITS]


@each_type(2, 3)
def test_a_doorbell_raises_the_line_of_the_processor_it_rings(guest):
    for mhu, unit in units(guest):
        guest.write32(mhu.cpu1_set, 0x5)
        assert (guest.read32(mhu.cpu1_status), guest.read32(mhu.cpu0_status)) == (0x5, 0)
        assert guest.line(unit.line) == (0, 1), unit.name
        guest.write32(mhu.cpu0_set, 0xFFFFFFFF)
        assert guest.read32(mhu.cpu0_status) == 0xF
        assert guest.line(unit.line) == (1, 1), unit.name

        guest.write32(mhu.cpu1_clear, 0x1)
        assert guest.line(unit.line) == (1, 1), f"{unit.name}: a bit is still pending"
        guest.write32(mhu.cpu1_clear, 0x4)
        assert guest.line(unit.line) == (1, 0), unit.name
        guest.write32(mhu.cpu0_clear, 0xF)
        assert (guest.read32(mhu.cpu0_status), guest.line(unit.line)) == (0, (0, 0)), unit.name


@each_type(1)
def test_the_units_are_inert_at_the_tarn_kits_type(guest):
    for mhu, unit in units(guest):
        guest.write32(mhu.cpu1_set, 0x1)
        assert (guest.read32(mhu.cpu1_status), guest.line(unit.line)) == (0, (0, 0)), unit.name
