"""The fields of the small DMA controllers, the synchronous serial port, the
system control block, the FPGA system control and the VGA interface's
registers on the whole board, through cpu0 at each platform type where the
block is mapped: every field written with ones and with zeros reads back as
its transcribed access says. The serial port's data register, which sends
and receives, and the clearing of the software DMA requests are checked by
short scenarios. A small DMA copy programmed from the component reference's field
rows alone moves all its bytes and raises its interrupt."""

from board_maps import register_blocks
from field_checks import W1C, field_faults
from fields_kit import DMA_CHANNEL_BASE, DMA_DESTINATION, DMA_LLI, DMA_SOURCE, FIELDS
from guest_devices import each_type
from page_fields import PageFields

INSTANCES = {
    "small_dma": ("dma0", "dma1", "dma2"),
    "serial_port": ("bs223_ssp_tqb2",),
    "system_control_block": ("qwell_sysctrl",),
    "fpga_system_control": ("fpga_sysctrl",),
    "leds_and_switches": ("VGA_interface.leds",),
}
SOFT_REQUESTS = (0x020, 0x024, 0x028, 0x02C)
DMA_CONFIGURATION, DMA_RAW_TC, DMA_TC_STATUS, DMA_TC_CLEAR = 0x030, 0x014, 0x004, 0x008
SSP_DATA, SSP_STATUS = 0x008, 0x00C
RECEIVE_NOT_EMPTY = 1 << 2
FPGA_COUNTER = 0x18
# Accesses of the FPGA's up-counter within one cycle of its clock that
# each add a unit; the time is stopped while the fields are checked.
FPGA_UNITS_PER_CYCLE = 25
# Fields checked by the scenarios below rather than by the sweep.
CHECKED_APART = {"serial_port": {SSP_DATA}}
# Write-1-to-clear flags nothing on the board leaves set, by offset: the
# reset information's requests come on `sysreset` and `lockup`, which the
# board leaves unbound, and on `wdogreset`, whose reset of the board clears
# the register again.
NEVER_SET = {"system_control_block": {0x010}}


def mapped(guest, kind):
    """(name, base) of each instance of the kind the guest's type maps."""
    return [(block.name, block.address) for block in register_blocks(guest.platform_type)
            if block.name in INSTANCES[kind]]


def swept(kind):
    return [field for field in FIELDS[kind] if field.offset not in CHECKED_APART.get(kind, ())
            and not (field.access == W1C and field.offset in NEVER_SET.get(kind, ()))]


def check_fields(guest, kind):
    instances = mapped(guest, kind)
    assert instances, f"no {kind} at type {guest.platform_type}"
    faults = [f"{name}: {fault}" for name, base in instances for fault in field_faults(guest, base, swept(kind))]
    assert not faults, "\n".join(faults)


@each_type(0, 1, 2, 3)
def test_small_dma_fields(guest):
    check_fields(guest, "small_dma")
    for _, base in mapped(guest, "small_dma"):
        disable_clearing_software_requests(guest, base)


def disable_clearing_software_requests(guest, base):
    guest.write32(base + DMA_CONFIGURATION, 1)
    guest.write32(base + DMA_CONFIGURATION, 0)


@each_type(0, 1, 2, 3)
def test_serial_port_fields(guest):
    check_fields(guest, "serial_port")


@each_type(0)
def test_system_control_block_fields(guest):
    check_fields(guest, "system_control_block")


@each_type(0, 1, 2, 3)
def test_fpga_system_control_fields(guest):
    for _, base in mapped(guest, "fpga_system_control"):
        for _ in range(FPGA_UNITS_PER_CYCLE):
            guest.read32(base + FPGA_COUNTER)
    check_fields(guest, "fpga_system_control")


@each_type(0, 1, 2, 3)
def test_leds_and_switches_fields(guest):
    check_fields(guest, "leds_and_switches")


@each_type(0, 1)
def test_small_dma_software_requests_clear_when_the_controller_is_disabled(guest):
    for name, base in mapped(guest, "small_dma"):
        for offset in SOFT_REQUESTS:
            guest.write32(base + offset, 0xFFFF)
        assert [guest.read32(base + offset) for offset in SOFT_REQUESTS] == [0xFFFF] * 4, name
        disable_clearing_software_requests(guest, base)
        assert [guest.read32(base + offset) for offset in SOFT_REQUESTS] == [0] * 4, name


@each_type(0, 1)
def test_serial_port_receive_status_follows_the_fifo(guest):
    """The board's peer never answers: each word sent receives a 0 word,
    and the status's receive bit drops when the FIFO is read empty."""
    [(_, base)] = mapped(guest, "serial_port")
    for _ in range(8):
        if not guest.read32(base + SSP_STATUS) & RECEIVE_NOT_EMPTY:
            break
        guest.read32(base + SSP_DATA)
    assert not guest.read32(base + SSP_STATUS) & RECEIVE_NOT_EMPTY, "the FIFO did not drain"
    guest.write32(base + SSP_DATA, 0xFFFF_FFFF)
    assert guest.read32(base + SSP_STATUS) & RECEIVE_NOT_EMPTY
    assert guest.read32(base + SSP_DATA) == 0, "a word came back from the peer"
    assert not guest.read32(base + SSP_STATUS) & RECEIVE_NOT_EMPTY, "still shows a word"


# A copy of 256 bytes from byte-wide source items to word-wide destination
# items, in bursts of 4 items each side, on channel 0 of dma0, programmed
# from the field rows of the component reference alone.
COPY_BYTES = 256
GUARD, GUARD_WORDS = 0xA5A5A5A5, 64
# Type 0: from SSRAM2 to PSRAM; the subsystem's types: from SSRAM2 to the
# internal SRAM, past what the device scenarios use.
COPY_RAMS = {0: (0x20001400, 0x21000400), 1: (0x38001400, 0x30001400)}
# dma0's lines: (terminal count, combined) at type 0 (which routes only the
# combined one) and at the subsystem's types.
DMA0_LINES = {0: (None, 52), 1: (57, 58)}
# Field values by channel 0's register, the registers and fields named as
# the page names them.
COPY_PROGRAM = {
    "C0Control": {"TransferSize": COPY_BYTES, "SrcBurst": 1, "DstBurst": 1, "SrcWidth": 0, "DstWidth": 2,
                  "SrcIncrement": 1, "DstIncrement": 1, "TCEnable": 1},
    "C0Config": {"Enable": 1, "FlowControl": 0, "TCMask": 1, "ErrorMask": 1},
}


@each_type(0, 1, 2, 3)
def test_small_dma_copy_programmed_from_the_page(guest):
    kind = min(guest.platform_type, 1)
    source, destination = COPY_RAMS[kind]
    [base] = [base for name, base in mapped(guest, "small_dma") if name == "dma0"]
    channel0 = base + DMA_CHANNEL_BASE
    page = PageFields("small_dma", "dma0")
    data = bytes((7 * index + 3) % 256 for index in range(COPY_BYTES))
    # Words past the copy on both sides: a copy that moves more leaves a mark.
    guest.write(source, [int.from_bytes(data[i:i + 4], "little") for i in range(0, COPY_BYTES, 4)]
                + [GUARD] * GUARD_WORDS)
    guest.write(destination, [0] * (COPY_BYTES // 4 + GUARD_WORDS))

    guest.write32(base + DMA_CONFIGURATION, 1)
    guest.write32(channel0 + DMA_SOURCE, source)
    guest.write32(channel0 + DMA_DESTINATION, destination)
    guest.write32(channel0 + DMA_LLI, 0)
    for register, values in COPY_PROGRAM.items():
        guest.write32(page.address(register, guest.platform_type), page.word(register, **values))
    guest.wait_for(0.001)

    copied = b"".join(word.to_bytes(4, "little") for word in guest.read(destination, COPY_BYTES // 4))
    moved = sum(1 for want, got in zip(data, copied) if want == got)
    assert copied == data, f"{moved} of {COPY_BYTES} bytes moved"
    assert guest.read(destination + COPY_BYTES, GUARD_WORDS) == [0] * GUARD_WORDS, "more than the copy moved"
    assert (guest.read32(base + DMA_RAW_TC), guest.read32(base + DMA_TC_STATUS)) == (1, 1)
    tc_line, combined_line = DMA0_LINES[kind]
    for line in (tc_line, combined_line):
        if line is not None:
            assert set(guest.line(line)) == {1}, f"line {line}"
    guest.write32(base + DMA_TC_CLEAR, 1)
    guest.write32(base + DMA_CONFIGURATION, 0)
    assert set(guest.line(combined_line)) == {0}
