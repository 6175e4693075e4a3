"""The processor subsystem's own register blocks as their descriptions give
them: system control (with the power dependency matrix behind it), system
information, processor identity, message handling units and power policy
units. Several depend on the subsystem's platform type, which is the
board's."""

from register_tables import Block, Write, id_bytes, peripheral_id

_MATRIX_WINDOW = (0x200, 0x204, 0x208, 0x20C, 0x210, 0x214, 0x218, 0x230, 0x240, 0x244, 0x248, 0x24C)


def system_control(platform_type):
    """Types 2 and 3 forward the matrix window to the power dependency
    matrix, whose DEP_SYS reads 0x107F after reset; type 1 reads it as 0.
    CPUWAIT holds cpu0wait (false) in bit 0 and cpu1wait (true) in bit 1;
    SECDBGSTAT reads 0 until a debug enable input changes."""
    matrix = dict.fromkeys(_MATRIX_WINDOW, 0)
    if platform_type >= 2:
        matrix[0x200] = 0x107F
    registers = {0x000: 0, 0x004: 0, 0x008: 0, 0x100: 0x001, 0x104: 0, 0x108: 0, 0x10C: 0, 0x110: 0x10000000,
                 0x114: 0x10000000, 0x118: 0x2, 0x11C: 0, 0x120: 0, 0x21C: 0, 0x220: 0}
    return Block("TarnSS_SystemControl", {**registers, **matrix, **peripheral_id(0x854, 1)},
                 write=Write(0x10C, 0x12345678, 0x5678), read_only=0xFE0)


def system_information(platform_type):
    full = platform_type in (2, 3)
    return Block("TarnSS_SystemInfo", {0x000: 0x22041743 if full else 0x00041743,
                                       0x004: 0x40030234 if full else 0x00000031, 0x008: 0,
                                       **id_bytes(0x04, 0x58, 0x88, 0x0B)},
                 read_only=0x000)


def _absent_below_type_2(platform_type, registers):
    """Platform types 0 and 1 read every register of these blocks as 0."""
    return registers if platform_type >= 2 else dict.fromkeys(registers, 0)


def processor_identity(platform_type):
    """CPU_IDENTITY reads the master id of the access: 0, cpu0's."""
    registers = {0x000: 0, 0x004: 0, **id_bytes(0x05, 0x55, 0x78, 0x0A)}
    return Block("TarnSS_CPUIdentity", _absent_below_type_2(platform_type, registers),
                 read_only=0xFE0)


def message_handling_unit(platform_type):
    registers = {0x000: 0, 0x004: 0, 0x008: 0, 0x010: 0, 0x014: 0, 0x018: 0, **id_bytes(0x05, 0x56, 0x78, 0x0A)}
    pending = 0xF if platform_type >= 2 else 0
    return Block("TarnSS_MessageHandlingUnit", _absent_below_type_2(platform_type, registers),
                 write=Write(0x004, 0xFFFFFFFF, pending, read_at=0x000), read_only=0x000)


_PPU_ID = {0xFC8: 0x0B4005A7, 0xFCC: 0, 0xFD0: 0x05, 0xFD4: 0, 0xFD8: 0, 0xFDC: 0, 0xFE0: 0xB4, 0xFE4: 0x70,
           0xFE8: 0x07, 0xFEC: 0, 0xFF0: 0x0D, 0xFF4: 0xF0, 0xFF8: 0x05, 0xFFC: 0xB1}


def power_policy_unit(device_channels, on, full_ret=0, mem_ret=0, dynamic_warm_reset=False):
    """A version-0 power policy unit with the subsystem's settings (every
    unit has func_ret, mem_off and logic_ret 0, dynamic_off and dynamic_on
    true). PWPR and PWSR hold ON (6) or OFF (0); SCSR is computed from the
    settings, PWCR from SCSR or the channel count."""
    scsr = (device_channels & 0xF | 0xC100 | (0x200 if mem_ret else 0) | (0x800 if full_ret else 0)
            | 0x10000 | 0x400000 | (0x800000 if dynamic_warm_reset and device_channels == 0 else 0))
    if device_channels:
        mask = (1 << device_channels) - 1
        pwcr = mask | mask << 8 | 0x10000
    else:
        pwcr = 0x10001 | (scsr >> 16) & 0xFE
    mode = 6 if on else 0
    registers = {0x000: mode, 0x004: mode, 0x008: scsr, 0x00C: 0, 0x010: 0, 0x014: 0, 0x020: pwcr,
                 0x030: 0x7A, 0x034: 0, 0x038: 0, 0x050: 0, 0x054: 0, 0x058: 0, 0x060: 0, 0x064: 0, 0x070: 0,
                 0x074: 0, **_PPU_ID}
    return Block("PPUv0", registers, write=Write(0x060, 0x12345678, 0x12345678), read_only=0x004)


# The subsystem's power policy units, in address order from 0x50022000:
# name, device_channels, default power state on (cpu0wait false, cpu1wait
# true), full_ret, mem_ret, dynamic_warm_reset.
POWER_POLICY_UNITS = (
    ("sys_ppu", 1, True, 2, 0, False),
    ("cpu0core_ppu", 0, True, 2, 0, True),
    ("cpu0dbg_ppu", 1, False, 0, 0, False),
    ("cpu1core_ppu", 0, False, 2, 0, True),
    ("cpu1dbg_ppu", 1, False, 0, 0, False),
    ("crypto_ppu", 1, False, 0, 0, False),
    ("vardel_ppu", 1, False, 0, 0, False),
    ("dbg_ppu", 1, True, 0, 0, False),
    ("ram0_ppu", 1, True, 0, 2, False),
    ("ram1_ppu", 1, False, 0, 2, False),
    ("ram2_ppu", 1, False, 0, 2, False),
    ("ram3_ppu", 1, False, 0, 2, False),
)
