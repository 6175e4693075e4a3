"""The fields of the small DMA controller, the synchronous serial port, the
system control block, the FPGA system control and the VGA interface's
register window, transcribed from their descriptions: offset, bits, access
and name of every field of every register a guest reaches."""

from field_checks import RO, RW, RZ, W1C, W1S, WO, Field

# ---- Small DMA controller ----

_DMA_CONTROLLER = [
    Field(0x000, 31, 8, RZ, "reserved"), Field(0x000, 7, 0, RO, "Status"),
    Field(0x004, 31, 8, RZ, "reserved"), Field(0x004, 7, 0, RO, "TCStatus"),
    Field(0x008, 31, 8, RZ, "reserved"), Field(0x008, 7, 0, WO, "TCClear"),
    Field(0x00C, 31, 8, RZ, "reserved"), Field(0x00C, 7, 0, RO, "ErrorStatus"),
    Field(0x010, 31, 8, RZ, "reserved"), Field(0x010, 7, 0, WO, "ErrorClear"),
    Field(0x014, 31, 8, RZ, "reserved"), Field(0x014, 7, 0, RO, "RawTCStatus"),
    Field(0x018, 31, 8, RZ, "reserved"), Field(0x018, 7, 0, RO, "RawErrorStatus"),
    Field(0x01C, 31, 8, RZ, "reserved"), Field(0x01C, 7, 0, RO, "Enabled"),
    Field(0x020, 31, 16, RZ, "reserved"), Field(0x020, 15, 0, W1S, "Lines"),
    Field(0x024, 31, 16, RZ, "reserved"), Field(0x024, 15, 0, W1S, "Lines"),
    Field(0x028, 31, 16, RZ, "reserved"), Field(0x028, 15, 0, W1S, "Lines"),
    Field(0x02C, 31, 16, RZ, "reserved"), Field(0x02C, 15, 0, W1S, "Lines"),
    Field(0x030, 31, 3, RZ, "reserved"), Field(0x030, 2, 2, RW, "M1BigEndian"),
    Field(0x030, 1, 1, RW, "M0BigEndian"), Field(0x030, 0, 0, RW, "Enable"),
    Field(0x034, 31, 16, RZ, "reserved"), Field(0x034, 15, 0, RW, "Sync"),
]

# Offsets within a channel's 0x20 bytes.
DMA_SOURCE, DMA_DESTINATION, DMA_LLI, DMA_CONTROL, DMA_CONFIG = 0x00, 0x04, 0x08, 0x0C, 0x10
DMA_CHANNEL_BASE, DMA_CHANNEL_STRIDE, DMA_CHANNELS = 0x100, 0x20, 8

# (offset in the channel, msb, lsb, access, name)
_DMA_CHANNEL = [
    (DMA_SOURCE, 31, 0, RW, "SrcAddr"),
    (DMA_DESTINATION, 31, 0, RW, "DstAddr"),
    (DMA_LLI, 31, 2, RW, "Item"), (DMA_LLI, 1, 1, RZ, "zero"), (DMA_LLI, 0, 0, RW, "Master"),
    (DMA_CONTROL, 31, 31, RW, "TCEnable"), (DMA_CONTROL, 30, 28, RW, "Protection"),
    (DMA_CONTROL, 27, 27, RW, "DstIncrement"), (DMA_CONTROL, 26, 26, RW, "SrcIncrement"),
    (DMA_CONTROL, 25, 25, RW, "DstMaster"), (DMA_CONTROL, 24, 24, RW, "SrcMaster"),
    (DMA_CONTROL, 23, 21, RW, "DstWidth"), (DMA_CONTROL, 20, 18, RW, "SrcWidth"),
    (DMA_CONTROL, 17, 15, RW, "DstBurst"), (DMA_CONTROL, 14, 12, RW, "SrcBurst"),
    (DMA_CONTROL, 11, 0, WO, "TransferSize"),
    (DMA_CONFIG, 31, 19, RW, "kept"), (DMA_CONFIG, 18, 18, RW, "Halt"), (DMA_CONFIG, 17, 17, RO, "Active"),
    (DMA_CONFIG, 16, 16, RW, "kept"), (DMA_CONFIG, 15, 15, RW, "TCMask"), (DMA_CONFIG, 14, 14, RW, "ErrorMask"),
    (DMA_CONFIG, 13, 11, RW, "FlowControl"), (DMA_CONFIG, 10, 10, RW, "kept"),
    (DMA_CONFIG, 9, 6, RW, "DstPeripheral"), (DMA_CONFIG, 5, 5, RW, "kept"),
    (DMA_CONFIG, 4, 1, RW, "SrcPeripheral"), (DMA_CONFIG, 0, 0, RW, "Enable"),
]


_DMA_CHANNELS = [Field(DMA_CHANNEL_BASE + DMA_CHANNEL_STRIDE * channel + at, msb, lsb, access, name)
                 for channel in range(DMA_CHANNELS) for at, msb, lsb, access, name in _DMA_CHANNEL]

# ---- Synchronous serial port ----

_SSP_ID = [(0xFE0 + 4 * index, "ID") for index in range(8)]

_SSP = [
    Field(0x000, 31, 0, RW, "kept"),
    Field(0x004, 31, 0, RW, "kept"),
    Field(0x008, 31, 16, WO, "DataHigh"), Field(0x008, 15, 0, RW, "Data"),
    Field(0x00C, 31, 4, RZ, "reserved"), Field(0x00C, 3, 3, RO, "RFF"), Field(0x00C, 2, 2, RO, "RNE"),
    Field(0x00C, 1, 1, RO, "TNF"), Field(0x00C, 0, 0, RO, "TFE"),
    Field(0x010, 31, 8, RZ, "reserved"), Field(0x010, 7, 1, RW, "CPSDVSR"), Field(0x010, 0, 0, RZ, "zero"),
    Field(0x014, 31, 4, RW, "kept"), Field(0x014, 3, 3, RW, "TXIM"), Field(0x014, 2, 2, RW, "RXIM"),
    Field(0x014, 1, 1, RW, "RTIM"), Field(0x014, 0, 0, RW, "RORIM"),
    Field(0x018, 31, 4, RZ, "reserved"), Field(0x018, 3, 3, RO, "TXRIS"), Field(0x018, 2, 2, RO, "RXRIS"),
    Field(0x018, 1, 1, RO, "RTRIS"), Field(0x018, 0, 0, RO, "RORRIS"),
    Field(0x01C, 31, 4, RZ, "reserved"), Field(0x01C, 3, 3, RO, "TXMIS"), Field(0x01C, 2, 2, RO, "RXMIS"),
    Field(0x01C, 1, 1, RO, "RTMIS"), Field(0x01C, 0, 0, RO, "RORMIS"),
    Field(0x020, 31, 2, RZ, "reserved"), Field(0x020, 1, 1, WO, "RTIC"), Field(0x020, 0, 0, WO, "RORIC"),
    Field(0x024, 31, 0, RW, "kept"),
] + [field for offset, name in _SSP_ID
     for field in (Field(offset, 31, 8, RZ, "reserved"), Field(offset, 7, 0, RO, name))]

# ---- System control block ----

_SYSTEM_CONTROL_BLOCK = [
    Field(0x000, 31, 0, RW, "REMAP"),
    Field(0x004, 31, 0, RW, "PMUENABLE"),
    Field(0x008, 31, 0, RW, "LOCKUPRESET"),
    Field(0x00C, 31, 0, RW, "EMICTRL"),
    Field(0x010, 31, 3, RZ, "reserved"), Field(0x010, 2, 2, W1C, "LOCKUPRESET"),
    Field(0x010, 1, 1, W1C, "WDOGRESETREQ"), Field(0x010, 0, 0, W1C, "SYSRESETREQ"),
]

# ---- FPGA system control ----

_FPGA = [
    Field(0x00, 31, 2, RW, "kept"), Field(0x00, 1, 0, RW, "LED"),
    Field(0x08, 31, 2, RZ, "reserved"), Field(0x08, 1, 0, RO, "BUTTON"),
    Field(0x10, 31, 0, RW, "CLK1HZ"),
    Field(0x14, 31, 0, RW, "CLK100HZ"),
    Field(0x18, 31, 0, RW, "COUNTER"),
    Field(0x1C, 31, 0, RW, "PRESCALE"),
    Field(0x20, 31, 0, RW, "PSCNTR"),
    Field(0x28, 31, 0, RZ, "reserved"),
    Field(0x4C, 31, 4, RW, "kept"), Field(0x4C, 3, 3, RW, "LCD_RESET"), Field(0x4C, 2, 1, RW, "kept"),
    Field(0x4C, 0, 0, RW, "LCD_CS"),
]

# ---- The VGA interface's register window ----

_LEDS_AND_SWITCHES = [
    Field(0x004, 31, 8, RW, "kept"), Field(0x004, 7, 0, RW, "LED"),
    Field(0x00C, 31, 8, RZ, "reserved"), Field(0x00C, 7, 0, RO, "SWITCHES"),
    Field(0xFF8, 31, 0, RO, "CONSTANT"),
    Field(0xFFC, 31, 24, RO, "FIXED"), Field(0xFFC, 23, 20, RO, "VARIANT"), Field(0xFFC, 19, 16, RO, "FIXED"),
    Field(0xFFC, 15, 4, RO, "AN"), Field(0xFFC, 3, 0, RO, "REVISION"),
]

FIELDS = {
    "small_dma": _DMA_CONTROLLER + _DMA_CHANNELS,
    "serial_port": _SSP,
    "system_control_block": _SYSTEM_CONTROL_BLOCK,
    "fpga_system_control": _FPGA,
    "leds_and_switches": _LEDS_AND_SWITCHES,
}
