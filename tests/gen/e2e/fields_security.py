"""The fields of the security and processor-subsystem blocks, transcribed
from their descriptions: the secure control block's four maps, the memory
protection controller, system control, system information, processor
identity, the message handling unit and the power policy unit. Where a bit
is one peripheral's or one master's, the field is named after the one the
board wires to it."""

from field_checks import RO, RW, RZ, W1C, WO, Field


def _bits(offset, access, names, top, zero=RZ):
    """A field per entry of `names`, from bit 0 up: a bit (or an (msb, lsb)
    pair) to a name, or to an (access, name) pair; the gaps up to `top` are
    fields of `zero` access."""
    fields, bit = [], 0
    for position, entry in sorted(names.items(), key=lambda item: _low(item[0])):
        msb, lsb = position if isinstance(position, tuple) else (position, position)
        field_access, name = entry if isinstance(entry, tuple) else (access, entry)
        if lsb > bit:
            fields.append(Field(offset, lsb - 1, bit, zero))
        fields.append(Field(offset, msb, lsb, field_access, name))
        bit = msb + 1
    if bit <= top:
        fields.append(Field(offset, top, bit, zero))
    return fields


def _low(position):
    return position[1] if isinstance(position, tuple) else position


def _identification(offsets):
    return [field for offset in offsets
            for field in (Field(offset, 31, 8, RZ), Field(offset, 7, 0, RO, "ID"))]


IDENTIFICATION = range(0xFD0, 0x1000, 4)

# TQB2 maps (type 0). The AHB window's pages (0x40010000 / 0x50010000) and
# regions; the APB window's pages (0x40020000 / 0x50020000), whose select
# and secure access controls keep bits 0, 16 to 20, 24 and 31 besides them.
_AHB_PAGES = {0: "GPIO0", 1: "GPIO1", 2: "GPIO2", 3: "GPIO3", 8: "dma0", 9: "dma1", 15: "qwell_sysctrl",
              16: "VGA_interface"}
_APB_PAGES = {0: "", 1: "bs223_ssp_tqb2", 2: "touchscreen_interface", 4: "tqb2_audio (0x50024000)",
              5: "tqb2_uvo_dmac (0x50025000)", 6: "tqb2_uvo_dmac (0x50026000)", 8: "fpga_sysctrl",
              (20, 16): "", 24: "", 31: ""}
# APBNSAPCTRL0 keeps the AHB controls' bits (0x0001830F), as APB pages.
_APB_NON_SECURE_PAGES = {0: "", 1: "bs223_ssp_tqb2", 2: "touchscreen_interface", 3: "tqb2_audio (0x50023000)",
                         8: "fpga_sysctrl", 9: "", 15: "VGA_interface leds", 16: ""}


def _gating(base):
    return [
        Field(base, 0, 0, RW, "LUT_EN"), Field(base, 1, 1, RW, "WMK_EN"), Field(base, 2, 2, RO, "WMK_SUPPORTED"),
        Field(base, 3, 3, RZ), Field(base, 4, 4, RW, "ERR_RESP"), Field(base, 5, 5, RW, "WRITE_LOCK"),
        Field(base, 31, 6, RZ),
        Field(base + 0x8, 31, 24, RZ), Field(base + 0x8, 23, 5, RW, "BASE"), Field(base + 0x8, 4, 0, RZ),
        Field(base + 0xC, 31, 5, RW, "LIMIT"), Field(base + 0xC, 4, 0, RO),
        Field(base + 0x10, 31, 0, RO, "BLK_MAX"), Field(base + 0x14, 31, 0, RO, "BLK_CFG"),
        Field(base + 0x18, 31, 9, RZ), Field(base + 0x18, 8, 0, RW, "BLK_IDX"),
        Field(base + 0x1C, 31, 0, RW, "LUT"),
    ]


TQB2_SECURE = [
    Field(0x000, 0, 0, RO, "DBGEN"), Field(0x000, 1, 1, RO, "NIDEN"), Field(0x000, 2, 2, RW, "SPIDEN"),
    Field(0x000, 3, 3, RW, "SPNIDEN"), Field(0x000, 15, 4, RW), Field(0x000, 16, 16, RW, "NSDEFSLV"),
    Field(0x000, 31, 17, RW),
    Field(0x004, 31, 2, RZ), Field(0x004, 0, 0, RO, "NSC_CFG_0"), Field(0x004, 1, 1, RO, "NSC_CFG_1"),
    Field(0x00C, 0, 0, RW, "CPU0WAIT"), Field(0x00C, 1, 1, RW, "CPU1WAIT"), Field(0x00C, 31, 2, RZ),
    *_bits(0x008, W1C, {0: "FLASH", 1: "SRAM", 4: "AHB", 5: "APB"}, 31),
    *_bits(0x020, RW, {**_AHB_PAGES, 17: "smsc_91c111"}, 31),
    *(Field(offset, 31, 0, RZ) for offset in (0x024, 0x028, 0x02C, 0x034, 0x038, 0x03C, 0x044, 0x048, 0x04C,
                                              0x054, 0x058, 0x05C)),
    *_bits(0x030, RW, _APB_PAGES, 31),
    *_bits(0x040, RW, _AHB_PAGES, 31),
    *_bits(0x050, RW, _APB_PAGES, 31),
    *_gating(0x1000),
    *_gating(0x3000),
]

TQB2_NON_SECURE = [*_bits(0x030, RW, _AHB_PAGES, 31), *_bits(0x040, RW, _APB_NON_SECURE_PAGES, 31)]

# Tarn maps (types 1 to 3): the protection controllers' ports as the board
# wires them.
_AHB_EXPANSION = ({0: "VGA_interface", 1: "GPIO0", 2: "GPIO1", 3: "GPIO2", 4: "GPIO3"},
                  {0: "dma0", 1: "dma1", 2: "dma2"}, {}, {})
_APB_EXPANSION = ({0: "mpc_tarnss_ssram1", 1: "mpc_tarnss_ssram2", 2: "mpc_tarnss_ssram3"},
                  {0: "stub_spi0", 1: "bs223_ssp_tqb2", 2: "stub_spi2", 5: "UART0", 6: "UART1", 7: "UART2",
                   8: "stub0", 9: "stub1", 10: "touchscreen_interface", 11: "stub_i2c1",
                   12: "kpx_vsi0 to kpx_vsi7", 13: "kpx_vio", 14: "kpx_vsocket"},
                  {0: "VGA_interface leds", 1: "stub_i2s", 2: "fpga_sysctrl"}, {})


def _expansion(first, ports):
    """Four words from `first`: bits 15:0 stored (unwired ports too), 31:16
    read 0."""
    fields = []
    for n, names in enumerate(ports):
        offset = first + 4 * n
        fields += _bits(offset, RW, names, 15, zero=RW) + [Field(offset, 31, 16, RZ)]
    return fields


def _unprivileged_words(ahb_first, apb0, apb_first):
    """The unprivileged-access words of either Tarn map: the expansion
    words and the subsystem's two APB words."""
    return [*_expansion(ahb_first, _AHB_EXPANSION),
            *_bits(apb0, RW, {0: "timer0", 1: "timer1", 2: "qwell_dualtimer"}, 31),
            *_bits(apb0 + 4, RW, {0: "s32k_timer"}, 31),
            *_expansion(apb_first, _APB_EXPANSION)]


_MPC_INPUTS = {0: "mpc_tarnss_internal_sram0", 1: "mpc_tarnss_internal_sram1", 2: "mpc_tarnss_internal_sram2",
               3: "mpc_tarnss_internal_sram3", 16: "mpc_tarnss_ssram1", 17: "mpc_tarnss_ssram2",
               18: "mpc_tarnss_ssram3", 31: "GPIO_connection_test"}
_PPC_INPUTS = {0: "apb_ppc_tarnss_subsystem0", 1: "apb_ppc_tarnss_subsystem1", 4: "apb_ppc_tarnss_expansion0",
               5: "apb_ppc_tarnss_expansion1", 6: "apb_ppc_tarnss_expansion2", 20: "ahb_ppc_tarnss_expansion0",
               21: "ahb_ppc_tarnss_expansion1", 23: "GPIO_connection_test"}
_MSC_INPUTS = {16: "dma0_securitymodifier", 17: "dma1_securitymodifier", 18: "dma2_securitymodifier",
               19: "dma3_securitymodifier", 31: "GPIO_connection_test"}


def _interrupts(offset, access, inputs, spare=(), spare_access=RZ):
    """The named inputs and the enable mask's other bits (`spare`, (msb, lsb)
    pairs, of `spare_access`); every other bit reads 0."""
    return _bits(offset, access, {**inputs, **{bits: (spare_access, "") for bits in spare}}, 31)


TARN_SECURE = [
    Field(0x010, 0, 0, RW, "SECRESPCFG"), Field(0x010, 31, 1, RZ),
    Field(0x014, 0, 0, RW, "CODENSC0"), Field(0x014, 1, 1, RW, "CODENSC1"), Field(0x014, 31, 2, RZ),
    *_bits(0x01C, RO, _MPC_INPUTS, 31),
    *_interrupts(0x020, RO, _PPC_INPUTS, ((7, 7), (22, 22))),
    *_interrupts(0x024, WO, _PPC_INPUTS, ((7, 7), (22, 22)), WO),
    *_interrupts(0x028, RW, _PPC_INPUTS, ((7, 7), (22, 22)), RW),
    *_interrupts(0x030, RO, _MSC_INPUTS, ((30, 20),)),
    *_interrupts(0x034, WO, _MSC_INPUTS, ((30, 20),), WO),
    *_interrupts(0x038, RW, _MSC_INPUTS, ((30, 20),), RW),
    Field(0x040, 31, 0, RZ),
    Field(0x044, 31, 16, WO), Field(0x044, 15, 0, RZ),
    Field(0x048, 31, 16, RW), Field(0x048, 15, 0, RZ),
    Field(0x050, 31, 0, RZ),  # AHBNSPPC0 stores 0
    *_expansion(0x060, _AHB_EXPANSION),
    *_bits(0x070, RW, {0: "timer0", 1: "timer1", 2: "qwell_dualtimer"}, 31),
    *_bits(0x074, RW, {0: "s32k_timer"}, 31),
    *_expansion(0x080, _APB_EXPANSION),
    Field(0x090, 31, 0, RZ),  # AHBSPPPC0 stores 0
    *_unprivileged_words(0x0A0, 0x0B0, 0x0C0),
    Field(0x0D0, 15, 0, RZ), Field(0x0D0, 16, 16, RW, "dma0"), Field(0x0D0, 17, 17, RW, "dma1"),
    Field(0x0D0, 18, 18, RW, "dma2"), Field(0x0D0, 19, 19, RW, "dma3"), Field(0x0D0, 31, 20, RW),
    *_identification(IDENTIFICATION),
]

TARN_NON_SECURE = [
    Field(0x090, 31, 0, RZ),  # AHBNSPPPC0 stores 0
    *_unprivileged_words(0x0A0, 0x0B0, 0x0C0),
    *_identification(IDENTIFICATION),
]

MEMORY_PROTECTION_CONTROLLER = [
    Field(0x000, 3, 0, RZ), Field(0x000, 4, 4, RW, "SEC_RESP"), Field(0x000, 5, 5, RZ),
    Field(0x000, 6, 6, RW, "GATING_REQ"), Field(0x000, 7, 7, RO, "GATING_ACK"), Field(0x000, 8, 8, RW, "AUTO_INC"),
    Field(0x000, 30, 9, RZ), Field(0x000, 31, 31, RO, "SEC_LOCK"),
    Field(0x010, 31, 0, RO, "BLK_MAX"), Field(0x014, 31, 0, RO, "BLK_CFG"),
    Field(0x018, 31, 0, RW, "BLK_IDX"), Field(0x01C, 31, 0, RW, "LUT"),
    Field(0x020, 31, 1, RZ), Field(0x020, 0, 0, RO, "IRQ"),
    Field(0x024, 31, 1, RZ), Field(0x024, 0, 0, WO, "IRQ_CLR"),
    Field(0x028, 31, 1, RZ), Field(0x028, 0, 0, RW, "IRQ_EN"),
    Field(0x02C, 31, 0, RO, "ADDR"),
    Field(0x030, 31, 18, RZ), Field(0x030, 17, 17, RO, "GATE"), Field(0x030, 16, 16, RO, "NS"),
    Field(0x030, 15, 0, RO, "MASTER"),
    Field(0x034, 31, 1, RZ), Field(0x034, 0, 0, WO, "IRQ_SET"),
    *_identification(IDENTIFICATION),
]

_DEBUG_ENABLES = ("DBGEN", "NIDEN", "SPIDEN", "SPNIDEN")


def _debug_pairs(offset, access, low, high):
    fields = [Field(offset, 31, 8, RZ)]
    for i, name in enumerate(_DEBUG_ENABLES):
        fields += [Field(offset, 2 * i, 2 * i, access, name + low), Field(offset, 2 * i + 1, 2 * i + 1, access,
                                                                          name + high)]
    return fields


_SYNDROME = {0: "POR", 1: "NSWD", 2: "SWD", 3: "SLOWCLKWD", 4: "CPU0RST", 5: "CPU1RST", 6: "CPU0LOCKUP",
             7: "CPU1LOCKUP", 8: "EXTWARM", 9: "SWRESET"}


def _dependencies(offset, domains):
    """A power dependency matrix register: the named low domains and bits
    19:16."""
    return _bits(offset, RW, {**domains, (19, 16): "DOMAINS_16_19"}, 31)


SYSTEM_CONTROL = [
    *_debug_pairs(0x000, RO, "_IN", "_SEL"),
    *_debug_pairs(0x004, WO, "_VAL", "_SEL"),
    *_debug_pairs(0x008, WO, "_VAL", "_SEL"),
    *_bits(0x100, RW, _SYNDROME, 31),
    *_bits(0x104, RW, {1: "NSWD", 4: "CPU0RST", 5: "CPU1RST", 6: "CPU0LOCKUP", 7: "CPU1LOCKUP"}, 31),
    Field(0x108, 8, 0, RZ), Field(0x108, 9, 9, WO, "SWRESETREQ"), Field(0x108, 31, 10, RZ),
    Field(0x10C, 15, 0, RW, "GRETREG"), Field(0x10C, 31, 16, RZ),
    Field(0x110, 31, 6, RW, "INITSVTOR0"), Field(0x110, 5, 0, RZ),
    Field(0x114, 31, 6, RW, "INITSVTOR1"), Field(0x114, 5, 0, RZ),
    Field(0x118, 0, 0, RW, "CPU0WAIT"), Field(0x118, 1, 1, RW, "CPU1WAIT"), Field(0x118, 31, 2, RZ),
    Field(0x11C, 31, 0, RZ),  # BUSWAIT reads 0 and ignores writes
    Field(0x120, 0, 0, RW, "CPU0WICEN"), Field(0x120, 1, 1, RW, "CPU1WICEN"), Field(0x120, 15, 2, RZ),
    Field(0x120, 16, 16, RO, "CPU0WICEN_STATUS"), Field(0x120, 17, 17, RO, "CPU1WICEN_STATUS"),
    Field(0x120, 31, 18, RZ),
    # The power dependency matrix (types 2 and 3): DEP_SYS keeps bits 6:1 and
    # 12 set; DEP_CC stores 0.
    *_dependencies(0x200, {0: "sys", (6, 1): (RO, "CPU_AND_SRAM"), 12: (RO, "SB")}),
    *_dependencies(0x204, {0: "sys"}),
    *_dependencies(0x208, {0: "sys"}),
    *(field for n in range(4)
      for field in _dependencies(0x20C + 4 * n, {0: "sys", 1: "cpu0core", 2: "cpu1core", 3 + n: f"sram{n}"})),
    Field(0x230, 31, 0, RZ),
    *(field for offset in (0x240, 0x244, 0x248, 0x24C) for field in _dependencies(offset, {0: "sys"})),
]

SYSTEM_INFORMATION = [
    Field(0x000, 31, 0, RO, "SYS_VERSION"),
    Field(0x004, 31, 31, RZ), Field(0x004, 30, 30, RO), Field(0x004, 29, 18, RZ), Field(0x004, 17, 16, RO),
    Field(0x004, 15, 12, RZ), Field(0x004, 11, 11, RO, "HAS_CRYPTO"), Field(0x004, 10, 10, RZ),
    Field(0x004, 9, 9, RO), Field(0x004, 8, 8, RZ), Field(0x004, 7, 4, RO), Field(0x004, 3, 0, RO),
    *_identification(IDENTIFICATION),
]

CPU_IDENTITY = [Field(0x000, 31, 4, RZ), Field(0x000, 3, 0, RO, "CPU_ID")]

MESSAGE_HANDLING_UNIT = [
    field for base in (0x000, 0x010)
    for field in (Field(base, 31, 4, RZ), Field(base, 3, 0, RO, "MESSAGES"),
                  Field(base + 4, 31, 4, RZ), Field(base + 4, 3, 0, WO, "SET"),
                  Field(base + 8, 31, 4, RZ), Field(base + 8, 3, 0, WO, "CLR"))
]

_MODES = ("OFF", "MEM_RET", "LOGIC_RET", "FULL_RET", "MEM_OFF", "FUNC_RET", "ON", "WARM_RST")


def _policy(offset, access, low_name):
    return [Field(offset, 31, 13, RZ), Field(offset, 12, 12, access), Field(offset, 11, 10, RZ),
            Field(offset, 9, 9, access), Field(offset, 8, 8, access, "DYNAMIC"), Field(offset, 7, 3, RZ),
            Field(offset, 2, 0, access, low_name)]


def _stored(offset, name, msb):
    return ([Field(offset, 31, msb + 1, RZ)] if msb < 31 else []) + [Field(offset, msb, 0, RW, name)]


POWER_POLICY_UNIT = [
    *_policy(0x000, RW, "POLICY"),
    *_policy(0x004, RO, "MODE"),
    Field(0x008, 31, 24, RZ),
    *(Field(0x008, 16 + m, 16 + m, RO, mode + "_DYN") for m, mode in enumerate(_MODES)),
    *(Field(0x008, 8 + m, 8 + m, RO, mode) for m, mode in enumerate(_MODES)),
    Field(0x008, 7, 4, RZ), Field(0x008, 3, 0, RO, "DEVCHAN"),
    Field(0x00C, 31, 24, RZ), Field(0x00C, 23, 0, RO),
    Field(0x010, 31, 2, RZ), Field(0x010, 1, 0, RO),
    Field(0x014, 31, 8, RZ), Field(0x014, 7, 0, RO),
    Field(0x018, 31, 1, RZ), Field(0x018, 0, 0, WO, "UNLK"),
    Field(0x020, 31, 17, RZ), Field(0x020, 16, 0, RW, "PWCR"),
    Field(0x030, 31, 25, RZ), Field(0x030, 24, 24, RW, "DYN_POLICY_TRN"), Field(0x030, 23, 8, RZ),
    Field(0x030, 7, 1, RW), Field(0x030, 0, 0, RW, "STA_POLICY_TRN"),
    Field(0x034, 31, 25, RZ), Field(0x034, 24, 24, W1C, "DYN_POLICY_TRN"), Field(0x034, 23, 23, W1C),
    Field(0x034, 22, 22, W1C, "WAKE_EDGE"), Field(0x034, 21, 17, W1C), Field(0x034, 16, 16, W1C, "DEV_DOWN"),
    Field(0x034, 15, 9, RZ), Field(0x034, 8, 1, W1C), Field(0x034, 0, 0, W1C, "STA_POLICY_TRN"),
    Field(0x038, 31, 18, RZ), Field(0x038, 17, 14, RW), Field(0x038, 13, 12, RW, "WAKE_EDGE_SEL"),
    Field(0x038, 11, 0, RW),
    *_stored(0x050, "FUNRR", 7), *_stored(0x054, "FULRR", 7), *_stored(0x058, "MEMRR", 7),
    *_stored(0x060, "EDTR0", 31), *_stored(0x064, "EDTR1", 15), *_stored(0x070, "DCCR0", 23),
    *_stored(0x074, "DCCR1", 15),
    # Bits 19:12 are outside the read mask 0xFFF00FFF.
    Field(0xFC8, 31, 20, RO, "PRODUCT_ID"), Field(0xFC8, 19, 12, RZ), Field(0xFC8, 11, 0, RO, "IMPLEMENTER"),
    Field(0xFCC, 31, 8, RZ), Field(0xFCC, 7, 0, RO, "ARCH"),
    *_identification(IDENTIFICATION),
]

FIELDS = {
    "tqb2_secure_map": TQB2_SECURE,
    "tqb2_non_secure_map": TQB2_NON_SECURE,
    "tarn_secure_map": TARN_SECURE,
    "tarn_non_secure_map": TARN_NON_SECURE,
    "memory_protection_controller": MEMORY_PROTECTION_CONTROLLER,
    "system_control": SYSTEM_CONTROL,
    "system_information": SYSTEM_INFORMATION,
    "cpu_identity": CPU_IDENTITY,
    "message_handling_unit": MESSAGE_HANDLING_UNIT,
    "power_policy_unit": POWER_POLICY_UNIT,
}
