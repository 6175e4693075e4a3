"""The fields of the board's display and network blocks as their
descriptions give them: the LCD controller's byte registers, selected by
index through the synchronous serial port (offsets are the indexes; none
reads back), the touch-screen interface's set and clear words for the
clock (bit 0) and data (bit 1) lines of its two-wire bus, the audio
block's window that reads 0 everywhere, and the Ethernet controller's
banked register file byte by byte ("kept" bits are stored and read back
with no effect)."""

from dataclasses import dataclass

from field_checks import RO, RW, RZ, W1C, WO, Field


@dataclass(frozen=True)
class BankedField(Field):
    """A field of a register seen once `bank` is selected (None: in every
    bank), `bytes` wide."""
    bank: int = None
    bytes: int = 2

LCD_INDEXES = {1: "R1", 2: "X_START_HIGH", 3: "X_START_LOW", 4: "X_END_HIGH", 5: "X_END_LOW",
               6: "Y_START_HIGH", 7: "Y_START_LOW", 8: "Y_END_HIGH", 9: "Y_END_LOW", 34: "PIXEL_DATA"}
TOUCH_SET, TOUCH_CLEAR = 0x0, 0x4
AUDIO_WINDOW = (0x000, 0xFFC)

FIELDS = {
    "lcd": [Field(index, 7, 0, WO, name) for index, name in LCD_INDEXES.items()],
    # A write of the set word raises the lines; a read gives only the data
    # line as the controller drives it (bit 1); the clear word reads back
    # what was written.
    "touch_screen": [Field(TOUCH_SET, 0, 0, WO, "SCL"), Field(TOUCH_SET, 1, 1, RW, "SDA"),
                     Field(TOUCH_SET, 31, 2, RZ), Field(TOUCH_CLEAR, 0, 0, RW, "SCL_CLEAR"),
                     Field(TOUCH_CLEAR, 1, 1, RW, "SDA_CLEAR"), Field(TOUCH_CLEAR, 31, 2, RW)],
    "audio": [Field(offset, 31, 0, RZ) for offset in AUDIO_WINDOW],
}

# The Ethernet controller: (bank, offset, bytes, [(msb, lsb, access, name)]).
_ETHERNET = (
    (0, 0x0, 2, [(0, 0, RW, "TXENA"), (1, 1, RW, "LOOP"), (2, 2, RW, "FORCOL"), (6, 3, RW, ""),
                 (7, 7, RW, "PAD_EN"), (8, 8, RW, "NOCRC"), (9, 9, RW, ""), (10, 10, RW, "MON_CSN"),
                 (11, 11, RW, "FDUPLX"), (12, 12, RW, "STP_SQET"), (13, 13, RW, "EPH_LOOP"), (14, 14, RW, ""),
                 (15, 15, RW, "SWFDUP")]),
    # EPH and COUNTER: the low byte ignores writes, the high byte is kept.
    (0, 0x2, 2, [(7, 0, RO, "EPH status"), (15, 8, RW, "")]),
    (0, 0x4, 2, [(0, 0, RW, "RX_ABORT"), (1, 1, RW, "PRMS"), (2, 2, RW, "ALMUL"), (7, 3, RW, ""),
                 (8, 8, RW, "RXEN"), (9, 9, RW, "STRIP_CRC"), (12, 10, RW, ""), (13, 13, RW, "ABORT_ENB"),
                 (14, 14, RW, "FILT_CAR"), (15, 15, RW, "SOFT_RST")]),
    (0, 0x6, 2, [(7, 0, RO, "COUNTER"), (15, 8, RW, "")]),
    (0, 0x8, 2, [(7, 0, RO, "memory size"), (15, 8, RO, "free memory")]),
    (0, 0xA, 2, [(15, 0, RW, "RPCR")]),
    (0, 0xC, 2, [(15, 0, RW, "(unnamed)")]),
    (None, 0xE, 2, [(7, 0, RW, "BANK"), (15, 8, RO, "0x33")]),
    (1, 0x0, 2, [(8, 0, RW, ""), (9, 9, RW, "EXT_PHY"), (10, 10, RW, "GPCNTRL"), (11, 11, RW, ""),
                 (12, 12, RW, "NO_WAIT"), (14, 13, RW, ""), (15, 15, RW, "EPH_POWER_EN")]),
    (1, 0x2, 2, [(15, 0, RW, "BASE")]),
    *[(1, offset, 2, [(7, 0, RW, f"IA{2 * n}"), (15, 8, RW, f"IA{2 * n + 1}")])
      for n, offset in enumerate((0x4, 0x6, 0x8))],
    (1, 0xA, 2, [(15, 0, RW, "GP")]),
    # CONTROL: bits 0 and 1 start an EEPROM operation and read 0.
    (1, 0xC, 2, [(0, 0, WO, "STORE"), (1, 1, WO, "RELOAD"), (4, 2, RW, ""), (5, 5, RW, "TE_ENABLE"),
                 (6, 6, RW, "CR_ENABLE"), (7, 7, RW, "LE_ENABLE"), (10, 8, RW, ""), (11, 11, RW, "AUTO_RELEASE"),
                 (13, 12, RW, ""), (14, 14, RW, "RCV_BAD"), (15, 15, RW, "")]),
    # MMU_COMMAND: bit 0 reads the busy state (never busy).
    (2, 0x0, 2, [(0, 0, RO, "BUSY"), (4, 1, RW, ""), (7, 5, RW, "COMMAND"), (15, 8, RW, "")]),
    (2, 0x2, 1, [(5, 0, RW, "PNR"), (7, 6, RW, "")]),
    (2, 0x3, 1, [(5, 0, RO, "ALLOCATED"), (6, 6, RO, ""), (7, 7, RO, "FAILED")]),
    (2, 0x4, 2, [(7, 0, RO, "sent FIFO head"), (15, 8, RO, "receive FIFO head")]),
    # POINTER: bit 11 reads 0.
    (2, 0x6, 2, [(10, 0, RW, "POINTER"), (11, 11, RZ, ""), (12, 12, RW, "ETEN"), (13, 13, RW, "READ"),
                 (14, 14, RW, "AUTO_INCR"), (15, 15, RW, "RCV")]),
    (2, 0x8, 2, [(15, 0, RW, "DATA")]),
    # INTERRUPT: bits 1, 2, 4, 6 and 7 are acknowledged by a 1.
    (2, 0xC, 1, [(0, 0, RO, "RCV_INT"), (1, 1, W1C, "TX_INT"), (2, 2, W1C, "TX_EMPTY_INT"), (3, 3, RO, "ALLOC_INT"),
                 (4, 4, W1C, "RX_OVRN_INT"), (5, 5, RO, "EPH_INT"), (7, 6, W1C, "")]),
    (2, 0xD, 1, [(7, 0, RW, "INTERRUPT_MASK")]),
    *[(3, offset, 2, [(15, 0, RW, f"MT{offset}_{offset + 1}")]) for offset in (0x0, 0x2, 0x4, 0x6)],
    # MGMT: bit 1 is the PHY's data; the rest reads back the last write.
    (3, 0x8, 2, [(0, 0, RW, "MDO"), (1, 1, RO, "MDI"), (2, 2, RW, "MCLK"), (3, 3, RW, "MDOE"), (7, 4, RW, ""),
                 (13, 8, RW, ""), (14, 14, RW, "MSK_CRS100"), (15, 15, RW, "")]),
    (3, 0xA, 2, [(3, 0, RO, "revision"), (7, 4, RO, "chip"), (15, 8, RO, "0x33")]),
    (3, 0xC, 2, [(15, 0, RW, "ERCV")]),
)
FIELDS["ethernet"] = [BankedField(offset, msb, lsb, access, name, bank, width)
                      for bank, offset, width, fields in _ETHERNET for msb, lsb, access, name in fields]
