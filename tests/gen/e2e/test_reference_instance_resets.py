"""The values after reset the component reference (doc/library_components.html)
gives each instance compared with the register maps transcribed from the
blocks' descriptions (board_maps.py), which set each instance's parameters as
the board does: the power policy units' default power state and
configuration, and the memory protection controllers' table size. Every
row of a block the page maps at an address the transcription lists, and
does not mark as unchecked, must give that instance the transcribed value.
Needs no running program."""

import pytest

from board_maps import PLATFORM_TYPES, register_blocks
from reference_page import read_page

PAGE = read_page()


def _page_value(register, path, platform_type):
    if register.by_instance is not None:
        return register.by_instance.get(path)
    return register.reset_from_type2 if platform_type >= 2 else register.reset


def _page_instance_at(platform_type, address):
    return next((path for path, instance in PAGE.instances.items() if instance.bases[platform_type] == address), None)


@pytest.mark.parametrize("platform_type", PLATFORM_TYPES, ids=lambda t: f"type{t}")
def test_each_instance_has_the_transcribed_value_after_reset(platform_type):
    wrong, compared = [], 0
    for mapped in register_blocks(platform_type):
        path = _page_instance_at(platform_type, mapped.address)
        if path is None:
            continue
        for register in PAGE.registers.get(PAGE.instances[path].kind, ()):
            if register.skip or register.bank is not None or register.offset not in mapped.block.reset:
                continue
            compared += 1
            shown = _page_value(register, path, platform_type)
            expected = mapped.block.reset[register.offset]
            if shown != expected:
                wrong.append(f"{path} {register.name}: page {shown}, transcription 0x{expected:08X}")
    assert compared, "no row compared"
    assert not wrong, "\n".join(wrong)


# Rows that the instances' parameters set differently on the board.
PER_INSTANCE = {"power_policy_unit": ("PPU_PWPR", "PPU_PWSR", "PPU_SCSR", "PPU_PWCR"),
                "memory_protection_controller": ("BLK_MAX",)}


def test_rows_that_differ_by_instance_give_each_instance_and_are_checked():
    for kind, names in PER_INSTANCE.items():
        instances = {path for path, instance in PAGE.instances.items()
                     if instance.kind == kind and any(base is not None for base in instance.bases)}
        for register in PAGE.registers[kind]:
            if register.name in names:
                assert not register.skip, register.name
                assert register.by_instance is not None and set(register.by_instance) == instances, register.name
