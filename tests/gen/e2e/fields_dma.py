"""The UVO DMA controller's fields as its descriptions give them: the field
positions of its register dumps, the read and write masks of its register
maps, what the channel, the status unit and the security control blocks do
with each bit, and the board's controller (two channels, 32-bit addresses:
the high address words ignore writes). Offsets are the page's: the global
registers, and channel 0's window at 0x1000. Bits a register's read mask
leaves out read 0 ("reserved")."""

from field_checks import RO, RW, RZ, W1C, W1S, Field

CHANNEL_0 = 0x1000


def _register(offset, read_mask, fields):
    """The named fields (msb, lsb, access, name) of one register, and a
    reserved field for each run of bits its read mask leaves out."""
    named = [Field(offset, msb, lsb, access, name) for msb, lsb, access, name in fields]
    covered = 0
    for field in named:
        covered |= field.mask
    assert covered == read_mask, f"0x{offset:03X}: fields 0x{covered:08X}, read mask 0x{read_mask:08X}"
    reserved, bit = [], 0
    while bit < 32:
        if read_mask >> bit & 1:
            bit += 1
            continue
        end = bit
        while end < 32 and not read_mask >> end & 1:
            end += 1
        reserved.append(Field(offset, end - 1, bit, RZ, "reserved"))
        bit = end
    return sorted(named + reserved, key=lambda field: field.lsb)


def _whole(offset, access, name):
    return _register(offset, 0xFFFFFFFF, [(31, 0, access, name)])


def _halves(offset, low, high, access=RW):
    return _register(offset, 0xFFFFFFFF, [(15, 0, access, low), (31, 16, access, high)])


def _bits(offset, read_mask, access, names):
    """One-bit fields named by bit."""
    return _register(offset, read_mask, [(bit, bit, access, name) for bit, name in names.items()])


def _transfer_config(offset, side):
    return _register(offset, 0x000F0FFF, [(3, 0, RW, f"{side}MEMATTRLO"), (7, 4, RW, f"{side}MEMATTRHI"),
                                          (9, 8, RW, f"{side}SHAREATTR"), (10, 10, RW, f"{side}NONSECATTR"),
                                          (11, 11, RW, f"{side}PRIVATTR"), (19, 16, RW, f"{side}MAXBURSTLEN")])


def _trigger_in_config(offset, side):
    return _register(offset, 0x00FF0FFF, [(7, 0, RW, f"{side}TRIGINSEL"), (9, 8, RW, f"{side}TRIGINTYPE"),
                                          (11, 10, RW, f"{side}TRIGINMODE"), (23, 16, RW, f"{side}TRIGINBLKSIZE")])


def _template(offset, side):
    return _register(offset, 0xFFFFFFFF, [(0, 0, RO, f"{side}TMPLTLSB"), (31, 1, RW, f"{side}TMPLT")])


def _identification(offset):
    return _register(offset, 0xFFFFFFFF, [(11, 0, RO, "IMPLEMENTER"), (15, 12, RO, "REVISION"),
                                          (19, 16, RO, "VARIANT"), (31, 20, RO, "PRODUCTID")])


def _architecture(offset):
    return _register(offset, 0xFF, [(3, 0, RO, "ARCH_MINOR_REV"), (7, 4, RO, "ARCH_MAJOR_REV")])


def _channel(base):
    """The 41 registers of one channel window at `base`."""
    c = base
    return [
        # The command bits are set only (writing 0 leaves them) and read back
        # until the channel acts on them.
        *_register(c + 0x00, 0x0177003F, [
            (0, 0, W1S, "ENABLECMD"), (1, 1, W1S, "CLEARCMD"), (2, 2, W1S, "DISABLECMD"), (3, 3, W1S, "STOPCMD"),
            (4, 4, W1S, "PAUSECMD"), (5, 5, W1S, "RESUMECMD"), (16, 16, W1S, "SRCSWTRIGINREQ"),
            (18, 17, RW, "SRCSWTRIGINTYPE"), (20, 20, W1S, "DESSWTRIGINREQ"), (22, 21, RW, "DESSWTRIGINTYPE"),
            (24, 24, W1S, "SWTRIGOUTACK")]),
        *_register(c + 0x04, 0x073F070F, [
            (0, 0, RO, "INTR_DONE"), (1, 1, RO, "INTR_ERR"), (2, 2, RO, "INTR_DISABLED"),
            (3, 3, RO, "INTR_STOPPED"), (8, 8, RO, "INTR_SRCTRIGINWAIT"), (9, 9, RO, "INTR_DESTRIGINWAIT"),
            (10, 10, RO, "INTR_TRIGOUTACKWAIT"), (16, 16, W1C, "STAT_DONE"), (17, 17, W1C, "STAT_ERR"),
            (18, 18, W1C, "STAT_DISABLED"), (19, 19, W1C, "STAT_STOPPED"), (20, 20, RO, "STAT_PAUSED"),
            (21, 21, RO, "STAT_RESUMEWAIT"), (24, 24, RO, "STAT_SRCTRIGINWAIT"),
            (25, 25, RO, "STAT_DESTRIGINWAIT"), (26, 26, RO, "STAT_TRIGOUTACKWAIT")]),
        *_bits(c + 0x08, 0x0000070F, RW, {0: "INTREN_DONE", 1: "INTREN_ERR", 2: "INTREN_DISABLED",
                                          3: "INTREN_STOPPED", 8: "INTREN_SRCTRIGINWAIT",
                                          9: "INTREN_DESTRIGINWAIT", 10: "INTREN_TRIGOUTACKWAIT"}),
        *_register(c + 0x0C, 0x3FFC7EF7, [
            (2, 0, RW, "TRANSIZE"), (7, 4, RW, "CHPRIO"), (11, 9, RW, "XTYPE"), (14, 12, RW, "YTYPE"),
            (20, 18, RW, "REGRELOADTYPE"), (23, 21, RW, "DONETYPE"), (24, 24, RW, "DONEPAUSEEN"),
            (25, 25, RW, "USESRCTRIGIN"), (26, 26, RW, "USEDESTRIGIN"), (27, 27, RW, "USETRIGOUT"),
            (28, 28, RW, "USEGPO"), (29, 29, RW, "USESTREAM")]),
        *_whole(c + 0x10, RW, "SRCADDR"),
        # With 32-bit addresses the high words are locked for good.
        *_whole(c + 0x14, RO, "SRCADDRHI"),
        *_whole(c + 0x18, RW, "DESADDR"),
        *_whole(c + 0x1C, RO, "DESADDRHI"),
        *_halves(c + 0x20, "SRCXSIZE", "DESXSIZE"),
        *_halves(c + 0x24, "SRCXSIZEHI", "DESXSIZEHI"),
        *_transfer_config(c + 0x28, "SRC"),
        *_transfer_config(c + 0x2C, "DES"),
        *_halves(c + 0x30, "SRCXADDRINC", "DESXADDRINC"),
        *_halves(c + 0x34, "SRCYADDRSTRIDE", "DESYADDRSTRIDE"),
        *_whole(c + 0x38, RW, "FILLVAL"),
        *_halves(c + 0x3C, "SRCYSIZE", "DESYSIZE"),
        *_register(c + 0x40, 0x001F1F00, [(12, 8, RW, "SRCTMPLTSIZE"), (20, 16, RW, "DESTMPLTSIZE")]),
        *_template(c + 0x44, "SRC"),
        *_template(c + 0x48, "DES"),
        *_trigger_in_config(c + 0x4C, "SRC"),
        *_trigger_in_config(c + 0x50, "DES"),
        *_register(c + 0x54, 0x0000033F, [(5, 0, RW, "TRIGOUTSEL"), (9, 8, RW, "TRIGOUTTYPE")]),
        *_whole(c + 0x58, RW, "GPOEN0"),
        *_whole(c + 0x60, RW, "GPOVAL0"),
        *_register(c + 0x68, 0x00000600, [(10, 9, RW, "STREAMTYPE")]),
        *_register(c + 0x70, 0x000003FF, [(3, 0, RW, "LINKMEMATTRLO"), (7, 4, RW, "LINKMEMATTRHI"),
                                          (9, 8, RW, "LINKSHAREATTR")]),
        *_register(c + 0x74, 0x0001FFFF, [(15, 0, RW, "CMDRESTARTCNT"), (16, 16, RW, "CMDRESTARTINFEN")]),
        *_register(c + 0x78, 0xFFFFFFFD, [(0, 0, RW, "LINKADDREN"), (31, 2, RW, "LINKADDR")]),
        *_whole(c + 0x7C, RO, "LINKADDRHI"),
        *_whole(c + 0x80, RO, "GPOREAD0"),
        *_register(c + 0x88, 0x0000000F, [(3, 0, RW, "WRKREGPTR")]),
        *_whole(c + 0x8C, RO, "WRKREGVAL"),
        *_register(c + 0x90, 0xFFFF009F, [
            (0, 0, RO, "BUSERR"), (1, 1, RO, "CFGERR"), (2, 2, RO, "SRCTRIGINSELERR"),
            (3, 3, RO, "DESTRIGINSELERR"), (4, 4, RO, "TRIGOUTSELERR"), (7, 7, RO, "STREAMERR"),
            (31, 16, RO, "ERRINFO")]),
        *_identification(c + 0xC8),
        *_architecture(c + 0xCC),
        *_whole(c + 0xE8, RW, "USER0"),
        *_whole(c + 0xEC, RW, "USER1"),
        *_whole(c + 0xF0, RW, "USER2"),
        *_whole(c + 0xF4, RW, "USER3"),
        *_register(c + 0xF8, 0x3DFFFFFF, [
            (7, 0, RO, "DATA_BUFF_SIZE"), (15, 8, RO, "CMD_BUFF_SIZE"), (21, 16, RO, "ADDR_WIDTH"),
            (24, 22, RO, "DATA_WIDTH"), (29, 26, RO, "INC_WIDTH")]),
        *_register(c + 0xFC, 0x03FFFFFF, [
            *[(bit, bit, RO, name) for bit, name in enumerate(
                ("HAS_XSIZEHI", "HAS_WRAP", "HAS_2D", "HAS_TMPLT", "HAS_TRIG", "HAS_TRIGIN", "HAS_TRIGOUT",
                 "HAS_TRIGSEL", "HAS_CMDLINK", "HAS_AUTO", "HAS_WRKREG", "HAS_STREAM", "HAS_STREAMSEL"))],
            (17, 13, RO, "STREAMCFG_WIDTH"), (18, 18, RO, "HAS_GPOSEL"), (25, 19, RO, "GPO_WIDTH")]),
    ]


def _control_block(base, prefix, ctrl_write_mask):
    """A security control block (SEC_ at 0x100, NSEC_ at 0x200)."""
    b = base

    def ctrl_access(bit):
        return RW if ctrl_write_mask >> bit & 1 else RO
    return [
        *_whole(b + 0x00, RO, "CHINTRSTATUS0"),
        *_register(b + 0x08, 0x000E000F, [
            (0, 0, RO, "INTR_ANYCHINTR"), (1, 1, RO, "INTR_ALLCHIDLE"), (2, 2, RO, "INTR_ALLCHSTOPPED"),
            (3, 3, RO, "INTR_ALLCHPAUSED"), (17, 17, W1C, "STAT_ALLCHIDLE"), (18, 18, W1C, "STAT_ALLCHSTOPPED"),
            (19, 19, W1C, "STAT_ALLCHPAUSED")]),
        *_register(b + 0x0C, 0xF800030F, [
            (0, 0, RW, "INTREN_ANYCHINTR"), (1, 1, RW, "INTREN_ALLCHIDLE"), (2, 2, RW, "INTREN_ALLCHSTOPPED"),
            (3, 3, RW, "INTREN_ALLCHPAUSED"), (8, 8, RW, "ALLCHSTOP"), (9, 9, RW, "ALLCHPAUSE"),
            (27, 27, ctrl_access(27), "DBGHALTNSRO"), (28, 28, RW, "DBGHALTEN"), (29, 29, RW, "IDLERETEN"),
            (31, 30, RW, "DISMINPWR")]),
        *_register(b + 0x14, 0x0000003F, [(5, 0, RW, "CHPTR")]),
        *_register(b + 0x18, 0x0003FFFF, [(15, 0, RW, "CHID"), (16, 16, RW, "CHIDVLD"), (17, 17, RW, "CHPRIV")]),
        *_register(b + 0xF0, 0x0000000F, [(3, 0, RW, f"{prefix}STATUSPTR")]),
        *_whole(b + 0xF4, RO, f"{prefix}STATUSVAL"),
        *_register(b + 0xF8, 0x0000000F, [(3, 0, RW, f"{prefix}SIGNALPTR")]),
        # Writable as a whole (write mask 0xFFFFFFFF): a write acts on the
        # trigger inputs and stores nothing; a read gives the trigger inputs'
        # pending requests (SIGNALPTR 0) or the outputs' acknowledges (8).
        *_whole(b + 0xFC, RW, f"{prefix}SIGNALVAL"),
    ]


def _byte(offset, fields):
    return _register(offset, 0xFF, [(msb, lsb, RO, name) for msb, lsb, name in fields])


_GLOBAL = [
    *_whole(0x000, RW, "SCFGCHSEC0"),
    *_whole(0x008, RW, "SCFGTRIGINSEC0"),
    *_whole(0x028, RW, "SCFGTRIGOUTSEC0"),
    *_register(0x040, 0x80000003, [(0, 0, RW, "INTREN_SECACCVIO"), (1, 1, RW, "RSPTYPE_SECACCVIO"),
                                   (31, 31, RW, "SEC_CFG_LCK")]),
    *_register(0x044, 0x00010001, [(0, 0, RO, "INTR_SECACCVIO"), (16, 16, W1C, "STAT_SECACCVIO")]),
    *_control_block(0x100, "SEC", 0xF800030F),
    *_control_block(0x200, "NSEC", 0xF000030F),
    *_register(0xFB0, 0x01F7FFF7, [(2, 0, RO, "FRAMETYPE"), (9, 4, RO, "NUM_CHANNELS"), (15, 10, RO, "ADDR_WIDTH"),
                                   (18, 16, RO, "DATA_WIDTH"), (24, 20, RO, "CHID_WIDTH")]),
    *_register(0xFB4, 0x0101FFFF, [(8, 0, RO, "NUM_TRIGGER_IN"), (15, 9, RO, "NUM_TRIGGER_OUT"),
                                   (16, 16, RO, "HAS_TRIGSEL"), (24, 24, RO, "HAS_STREAMSEL")]),
    *_bits(0xFB8, 0x00000F80, RO, {7: "HAS_GPOSEL", 8: "HAS_QZ", 9: "HAS_RET", 10: "HAS_VCH",
                                   11: "HAS_CHCTRL_MASK"}),
    *_identification(0xFC8),
    *_architecture(0xFCC),
    *_byte(0xFD0, [(3, 0, "DES_2"), (7, 4, "SIZE")]),
    *_byte(0xFE0, [(7, 0, "PART_0")]),
    *_byte(0xFE4, [(3, 0, "PART_1"), (7, 4, "DES_0")]),
    *_byte(0xFE8, [(2, 0, "DES_1"), (3, 3, "JEDEC"), (7, 4, "REVISION")]),
    *_byte(0xFEC, [(3, 0, "CMOD"), (7, 4, "REVAND")]),
    *_byte(0xFF0, [(7, 0, "PRMBL_0")]),
    *_byte(0xFF4, [(3, 0, "PRMBL_1"), (7, 4, "CLASS")]),
    *_byte(0xFF8, [(7, 0, "PRMBL_2")]),
    *_byte(0xFFC, [(7, 0, "PRMBL_3")]),
]

CHANNEL_WINDOW = 0x100

FIELDS = {"uvo_dma": _GLOBAL + _channel(CHANNEL_0)}


def channel_fields(channel):
    """The channel registers' fields of channel `channel`'s window."""
    return _channel(CHANNEL_0 + CHANNEL_WINDOW * channel)
