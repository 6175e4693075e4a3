"""Every field of the security and processor-subsystem blocks, at each
platform type where the board maps the block, written through cpu0 with
ones and with zeros and read back as its transcribed access says
(fields_security.py). Fields whose write would disturb the run, or whose
reading moves the block, are arranged first or checked by a short scenario
of their own; NSMSCEXP's per-master bits are checked on the masters too."""

import pytest

from field_checks import RZ, W1C, Field, field_faults
from fields_security import FIELDS
from guest_devices import base_of, each_type
from guest_small_dma import copy_words, small_dma

TQB2_SECURE = "tqb2_secure_control_register_block.secure"
TQB2_NON_SECURE = "tqb2_secure_control_register_block.nonsecure"
TARN_SECURE = "hlx200.secure_control_register_block.secure"
TARN_NON_SECURE = "hlx200.secure_control_register_block.nonsecure"
SUBSYSTEM_MPCS = tuple(f"hlx200.mpc_tarnss_internal_sram{n}" for n in range(4))
BOARD_MPCS = ("mpc_tarnss_ssram1", "mpc_tarnss_ssram2", "mpc_tarnss_ssram3")
SYSTEM_CONTROL = "hlx200.tarnss_systemcontrol"
MHUS = ("hlx200.mhu0", "hlx200.mhu1")
# NSMSCEXP: bit 16 + n makes dma n a non-secure master.
NSMSCEXP, FIRST_DMA_BIT = 0x0D0, 16
# Secure aliases of SSRAM2 and the internal SRAM, 256 bytes per controller.
SECURE_SOURCE, SECURE_DESTINATION = 0x38001000, 0x30001000
# Their non-secure aliases, and the protection controllers that guard them.
NON_SECURE_SOURCE, NON_SECURE_DESTINATION = 0x28001000, 0x20001000
SOURCE_MPC, DESTINATION_MPC = "mpc_tarnss_ssram2", "hlx200.mpc_tarnss_internal_sram0"
# The crypto domain's unit: only the dependency matrix watches its state.
PPU, PPU_LINE = "hlx200.crypto_ppu", 20
PPU_PWPR, PPU_IESR, PPU_OFF, PPU_ON = 0x000, 0x038, 0, 6
PPU_REPORT_POWER_UP = 1 << 12  # PPU_IESR bits 13:12 not 0

SEC_ERR_STATE = 0x008
# Flash and SRAM watermark limits read 0x1E in bits 4:0 until first written.
WATERMARK_LIMITS = (0x100C, 0x300C)
# A write of SWRESET bit 9 resets the board: only its reading is checked.
SWRESET = 0x108
# The power dependency matrix's window, forwarded from type 2.
MATRIX_WINDOW = range(0x200, 0x250)
MPC_CTRL, MPC_BLK_MAX, MPC_BLK_CFG, MPC_BLK_IDX, MPC_BLK_LUT = 0x000, 0x010, 0x014, 0x018, 0x01C
MPC_AUTO_INCREMENT = 1 << 8


def faults(guest, name, fields, set_first=None):
    return field_faults(guest, base_of(guest.platform_type, name), fields, set_first=set_first)


def without(fields, *offsets):
    return [field for field in fields if field.offset not in offsets]


@each_type(0)
def test_the_tqb2_maps_fields(guest):
    secure = base_of(0, TQB2_SECURE)
    for offset in WATERMARK_LIMITS:
        guest.write32(secure + offset, guest.read32(secure + offset))
    # SecErrState's flags are set by violations of non-secure masters, and a
    # debugger's accesses pass the gates and filters unchecked.
    assert faults(guest, TQB2_SECURE, [field for field in FIELDS["tqb2_secure_map"]
                                       if (field.offset, field.access) != (SEC_ERR_STATE, W1C)]) == []
    assert faults(guest, TQB2_NON_SECURE, FIELDS["tqb2_non_secure_map"]) == []


@each_type(1, 2, 3)
def test_the_tarn_maps_fields(guest):
    assert faults(guest, TARN_SECURE, FIELDS["tarn_secure_map"]) == []
    assert faults(guest, TARN_NON_SECURE, FIELDS["tarn_non_secure_map"]) == []


def mapped_mpcs(platform_type):
    return (SUBSYSTEM_MPCS if platform_type == 2 else SUBSYSTEM_MPCS[:1]) + BOARD_MPCS


@each_type(1, 2, 3)
def test_the_memory_protection_controllers_fields(guest):
    """BLK_LUT with auto-increment off (a read would move BLK_IDX); BLK_IDX
    takes 0 to BLK_MAX and ignores larger values."""
    fields = without(FIELDS["memory_protection_controller"], MPC_BLK_IDX)
    for name in mapped_mpcs(guest.platform_type):
        base = base_of(guest.platform_type, name)
        ctrl = guest.read32(base + MPC_CTRL)
        guest.write32(base + MPC_CTRL, ctrl & ~MPC_AUTO_INCREMENT)
        assert faults(guest, name, without(fields, MPC_CTRL)) == [], name
        guest.write32(base + MPC_CTRL, ctrl)
        assert faults(guest, name, [f for f in fields if f.offset == MPC_CTRL]) == [], name

        highest = guest.read32(base + MPC_BLK_MAX)
        guest.write32(base + MPC_BLK_IDX, highest)
        guest.write32(base + MPC_BLK_IDX, highest + 1)
        assert guest.read32(base + MPC_BLK_IDX) == highest, name
        guest.write32(base + MPC_BLK_IDX, 0)
        assert guest.read32(base + MPC_BLK_IDX) == 0, name


@each_type(1, 2, 3)
def test_the_system_control_fields(guest):
    fields = [field for field in FIELDS["system_control"] if (field.offset, field.msb) != (SWRESET, 9)]
    if guest.platform_type == 1:  # the window reads 0 and ignores writes
        fields = [Field(f.offset, f.msb, f.lsb, RZ, f.name) if f.offset in MATRIX_WINDOW else f for f in fields]
    assert faults(guest, SYSTEM_CONTROL, fields) == []
    base = base_of(guest.platform_type, SYSTEM_CONTROL)
    assert guest.read32(base + SWRESET) == 0


@pytest.mark.parametrize("kind, name", [("system_information", "hlx200.tarnss_systeminfo"),
                                        ("cpu_identity", "hlx200.tarnss_cpuidentity"),
                                        *(("message_handling_unit", mhu) for mhu in MHUS)])
@each_type(1, 2, 3)
def test_the_subsystem_information_and_message_fields(guest, kind, name):
    """Below type 2 the identity block and the units read 0 in every field,
    which the read-only, write-only and reads-0 fields expect too."""
    assert faults(guest, name, FIELDS[kind]) == []
    if kind == "message_handling_unit":
        assert guest.line(6 if name.endswith("0") else 7) == (0, 0), "the clears left a message pending"


def _powered_up_and_down(guest, base):
    """A completed static transition and a power-down."""
    guest.write32(base + PPU_PWPR, PPU_ON)
    guest.write32(base + PPU_PWPR, PPU_OFF)


def _woken(guest, base):
    """A power-up with the wake edge reported; a power-down or a write of
    PPU_IESR bits 13:12 as 0 would clear it, so the domain stays on."""
    guest.write32(base + PPU_IESR, PPU_REPORT_POWER_UP)
    guest.write32(base + PPU_PWPR, PPU_ON)


# The PPU_ISR flags the crypto unit's static transitions set, in the order
# the sweep meets them (the last one powers the domain down again); the
# others come from dynamic transitions and device channels the unit does
# not use.
PPU_SET_FIRST = {"WAKE_EDGE": _woken, "DEV_DOWN": _powered_up_and_down, "STA_POLICY_TRN": _powered_up_and_down}


@each_type(2)
def test_a_power_policy_units_fields(guest):
    """The policy's writes power the crypto domain down and up; its status
    and line are put back as they were."""
    base = base_of(2, PPU)
    status = guest.read32(base + 0x004)
    fields = [field for field in FIELDS["power_policy_unit"]
              if field.access != W1C or field.name in PPU_SET_FIRST]
    assert faults(guest, PPU, fields, set_first=PPU_SET_FIRST) == []
    guest.write32(base + 0x034, 0xFFFFFFFF)
    assert (guest.read32(base + 0x004), guest.line(PPU_LINE)) == (status, (0, 0))


@each_type(1, 2, 3)
def test_each_nsmscexp_bit_makes_its_dma_controller_a_non_secure_master(guest):
    """A copy between secure aliases works while the controller is secure
    (its bit 0, whatever the others) and fails once its own bit is 1."""
    tarn = base_of(guest.platform_type, TARN_SECURE)
    for n in range(3):
        dma = small_dma(guest, f"dma{n}")
        source, destination = SECURE_SOURCE + 0x100 * n, SECURE_DESTINATION + 0x100 * n
        own = 1 << (FIRST_DMA_BIT + n)
        results = []
        for word in (0xF0000 & ~own, own):
            guest.write32(tarn + NSMSCEXP, word)
            guest.write(source, [0x5EC00000 + n, 0x5EC00100 + n])
            guest.write(destination, [0, 0])
            copy_words(guest, dma, source, destination, 2)
            results.append((guest.read(destination, 2), guest.read32(dma.raw_error)))
            # A failed copy leaves its count: zero it so that nothing runs later.
            guest.write32(dma.control, 0)
            guest.write32(dma.tc_clear, 1)
            guest.write32(dma.error_clear, 1)
            guest.write32(dma.configuration, 0)
        guest.write32(tarn + NSMSCEXP, 0)
        assert results == [([0x5EC00000 + n, 0x5EC00100 + n], 0), ([0, 0], 1)], f"dma{n}"


def _non_secure_lut_word(guest, name, offset):
    """Makes the look-up word that covers offset of the memory the
    controller guards non-secure (blocks of 2^(BLK_CFG + 5) bytes, 32 a
    word, auto-increment off); returns how to put it back."""
    mpc = base_of(guest.platform_type, name)
    span = 32 << (guest.read32(mpc + MPC_BLK_CFG) + 5)
    ctrl = guest.read32(mpc + MPC_CTRL)
    guest.write32(mpc + MPC_CTRL, ctrl & ~MPC_AUTO_INCREMENT)
    guest.write32(mpc + MPC_BLK_IDX, offset // span)
    before = guest.read32(mpc + MPC_BLK_LUT)
    guest.write32(mpc + MPC_BLK_LUT, 0xFFFFFFFF)

    def restore():
        guest.write32(mpc + MPC_BLK_IDX, offset // span)
        guest.write32(mpc + MPC_BLK_LUT, before)
        guest.write32(mpc + MPC_CTRL, ctrl)
    return restore


@each_type(1, 3)
def test_a_dma_controller_whose_nsmscexp_bit_is_set_copies_between_non_secure_aliases(guest):
    """With its bit 1 and the blocks non-secure in the protection
    controllers' look-up tables, dma0 copies between the non-secure aliases
    of SSRAM2 and the internal SRAM; with its bit 0 the same copy fails."""
    tarn = base_of(guest.platform_type, TARN_SECURE)
    dma = small_dma(guest, "dma0")
    restores = [_non_secure_lut_word(guest, SOURCE_MPC, NON_SECURE_SOURCE & 0xFFFFFF),
                _non_secure_lut_word(guest, DESTINATION_MPC, NON_SECURE_DESTINATION & 0xFFFFFF)]
    results = []
    try:
        for word in (1 << FIRST_DMA_BIT, 0):
            guest.write32(tarn + NSMSCEXP, word)
            guest.write(NON_SECURE_SOURCE, [0x0A5E0001, 0x0A5E0002])
            guest.write(NON_SECURE_DESTINATION, [0, 0])
            copy_words(guest, dma, NON_SECURE_SOURCE, NON_SECURE_DESTINATION, 2)
            results.append((guest.read(NON_SECURE_DESTINATION, 2), guest.read32(dma.raw_error)))
            guest.write32(dma.control, 0)
            guest.write32(dma.tc_clear, 1)
            guest.write32(dma.error_clear, 1)
            guest.write32(dma.configuration, 0)
    finally:
        guest.write32(tarn + NSMSCEXP, 0)
        for restore in restores:
            restore()
    assert results == [([0x0A5E0001, 0x0A5E0002], 0), ([0, 0], 1)]
