"""The security blocks' register maps as their descriptions give them: the
memory protection controller and the four maps of the secure control
register block."""

from register_tables import Block, Write, peripheral_id


def memory_protection_controller(blk_max, blk_cfg=3):
    """A memory protection controller's configuration page. Its registers
    are read in ascending order, so BLK_IDX is read before the BLK_LUT read
    advances it (CTRL bit 8, auto-increment, is set after reset)."""
    registers = {0x000: 0x100, 0x010: blk_max, 0x014: blk_cfg, 0x018: 0, 0x01C: 0, 0x020: 0, 0x024: 0, 0x028: 0,
                 0x02C: 0, 0x030: 0, 0x034: 0, 0x038: 0}
    return Block("TarnSS_MemoryProtectionController", {**registers, **peripheral_id(0x860, 0)},
                 write=Write(0x018, 2, 2), read_only=0x010)


def _gating_registers(base):
    """Flash (0x1000) or SRAM (0x3000) gating: CTRL reads bit 2 set (the
    watermark is supported), BLK_MAX 511 and BLK_CFG 3 for 256-byte blocks."""
    return {base: 0x4, base + 0x4: 0, base + 0x8: 0, base + 0xC: 0x1E, base + 0x10: 511, base + 0x14: 3,
            base + 0x18: 0, base + 0x1C: 0}


# Offset 0x004 shows NSC_CFG_0 and NSC_CFG_1 (both false on this board).
TQB2_SECURE_MAP = Block("TQB2_SecureCtrl TQB2 secure map",
                        {0x000: 0x0001000F, 0x004: 0, 0x008: 0, 0x00C: 0x2,
                         **{offset: 0 for offset in range(0x020, 0x060, 4)},
                         **_gating_registers(0x1000), **_gating_registers(0x3000), **peripheral_id(0x851, 0)},
                        write=Write(0x050, 0xFFFFFFFF, 0x811F0177), read_only=0x004)

TQB2_NON_SECURE_MAP = Block("TQB2_SecureCtrl TQB2 non-secure map", {0x000: 0, 0x030: 0, 0x040: 0, 0xFE0: 0},
                            write=Write(0x030, 0xFFFFFFFF, 0x0001830F), read_only=0xFE0)

_TARN_SECURE_REGISTERS = (0x010, 0x014, 0x01C, 0x020, 0x024, 0x028, 0x030, 0x034, 0x038, 0x040, 0x044, 0x048,
                          0x050, 0x060, 0x064, 0x068, 0x06C, 0x070, 0x074, 0x080, 0x084, 0x088, 0x08C, 0x090,
                          0x0A0, 0x0A4, 0x0A8, 0x0AC, 0x0B0, 0x0B4, 0x0C0, 0x0C4, 0x0C8, 0x0CC, 0x0D0)
_TARN_NON_SECURE_REGISTERS = (0x090, 0x0A0, 0x0A4, 0x0A8, 0x0AC, 0x0B0, 0x0B4, 0x0C0, 0x0C4, 0x0C8, 0x0CC)

TARN_SECURE_MAP = Block("TQB2_SecureCtrl Tarn secure map",
                        {**dict.fromkeys(_TARN_SECURE_REGISTERS, 0), **peripheral_id(0x852, 2)},
                        write=Write(0x028, 0xFFFFFFFF, 0x00F000F3), read_only=0x01C)

TARN_NON_SECURE_MAP = Block("TQB2_SecureCtrl Tarn non-secure map",
                            {**dict.fromkeys(_TARN_NON_SECURE_REGISTERS, 0), **peripheral_id(0x853, 0)},
                            write=Write(0x0B0, 0xFFFFFFFF, 0x7), read_only=0xFE0)
