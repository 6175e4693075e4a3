"""The component reference (doc/library_components.html) checked against the
running board, one program start per platform type: every register the page
lists reads its value after reset through cpu0 wherever the page maps its
block (the rows the page marks as not checked are left out, its reason
shown), and each interrupt line the page gives is raised by its block, as a
guest driver raises it, on the cores the page names and on no core the page
marks "-". The page's non-maskable interrupt table and its clocks are
checked against the wiring as the board's description gives it, and each
watchdog is made to interrupt wherever it is mapped: the non-maskable
interrupt of both cores rises for exactly those the wiring gives it. The
page's rows are read from its data attributes. The Ethernet controller is
enabled, as its rows describe it."""

import os
from collections import namedtuple

import pytest

from guest_devices import Guest
from progress import wait_within
from map_debugger import MapDebugger
from reference_page import read_page
from telnet_client import telnet_client
from zrkopal.errors import OpalError

PLATFORM_TYPES = (0, 1, 2, 3)
CORE_NAMES = ("cpu0", "cpu1")
REFERENCE = read_page()


# The bank select register of banked kinds: a 16-bit register whose low
# byte selects the bank the other offsets show, 0 after reset.
BANK_SELECT = {"ethernet": 0x00E}
# Kinds that take no debug access, so that a debugger cannot read their
# registers: the host bridges leave their devices' debug reads unbound.
NO_DEBUG_ACCESS = {"socket_bridge", "streaming_bridge"}
# Settings of every board started here.
BOARD_SETTINGS = {"zrk_tqb2.smsc_91c111.enabled": True}


@pytest.fixture(scope="module")
def boards():
    """The board at each platform type, started when a test first asks for
    it; all stopped with the module."""
    program = os.environ.get("ZRK_PROGRAM")
    if not program or not os.access(program, os.X_OK):
        pytest.fail("ZRK_PROGRAM does not name the built program")
    started = {}

    def board(platform_type):
        if platform_type not in started:
            started[platform_type] = Guest(program, platform_type, **BOARD_SETTINGS)
        return started[platform_type]
    yield board
    for guest in started.values():
        guest.stop_program()


def _mapped(platform_type):
    """(path, kind, base) of every instance the page maps at the type."""
    return [(path, instance.kind, instance.bases[platform_type]) for path, instance in REFERENCE.instances.items()
            if instance.bases[platform_type] is not None]


def _shown(value):
    return value.code_name if isinstance(value, OpalError) else f"0x{value:08X}"


def _reset_at(register, path, platform_type):
    """The page's value after reset of the register at instance `path`."""
    if register.by_instance is not None:
        return register.by_instance[path]
    return register.reset_from_type2 if platform_type >= 2 else register.reset


def _select_bank(guest, kind, base, bank):
    guest.write(base + BANK_SELECT[kind], [bank], byte_width=2)


@pytest.mark.parametrize("platform_type", PLATFORM_TYPES, ids=lambda t: f"type{t}")
def test_every_listed_register_reads_its_value_after_reset(boards, platform_type):
    guest = boards(platform_type)
    debugger = MapDebugger(guest.client)
    # Per (path, bank, width): the rows read together, after the bank is
    # selected.
    groups = {}
    for path, kind, base in _mapped(platform_type):
        if kind in NO_DEBUG_ACCESS:
            continue
        # In ascending order within each block: reading some registers
        # moves later ones.
        for register in sorted(REFERENCE.registers.get(kind, ()), key=lambda row: row.offset):
            if not register.skip:
                value = _reset_at(register, path, platform_type)
                group = groups.setdefault((path, kind, base, register.bank, register.bytes), {})
                group[base + register.offset] = (path, register.offset, value)
    assert groups, "the page lists no register"
    wrong = []
    # Unbanked rows first, while every bank select holds its value after reset.
    for (path, kind, base, bank, width), expected in sorted(groups.items(), key=lambda item: item[0][3] is not None):
        if bank is not None:
            _select_bank(guest, kind, base, bank)
        read = dict(zip(expected, debugger.read_all(list(expected), byte_width=width)))
        if bank is not None:
            _select_bank(guest, kind, base, 0)
        where = "" if bank is None else f" in bank {bank}"
        wrong += [f"{path}+0x{offset:03X}{where}: read {_shown(read[address])}, page 0x{value:08X}"
                  for address, (path, offset, value) in expected.items() if read[address] != value]
    assert not wrong, "\n".join(wrong)


# How a guest makes each kind of block raise one of its outputs, and puts it
# back: provoke(guest, base, output) and settle(guest, base, output).
def _timer_provoke(guest, base, _):
    guest.write32(base + 0x008, 10)  # RELOAD
    guest.write32(base + 0x000, 0x9)  # CTRL: enable, interrupt enable
    guest.wait_for(0.001)


def _timer_settle(guest, base, _):
    guest.write32(base + 0x000, 0)
    guest.write32(base + 0x00C, 1)


def _dual_timer_at(base, output):
    """The registers of the timer behind output irq_out<n>: in dual timer
    n // 2, timer n % 2."""
    index = int(output.removeprefix("irq_out"))
    return base + 0x40 * (index // 2) + 0x20 * (index % 2)


def _dual_timer_provoke(guest, base, output):
    timer = _dual_timer_at(base, output)
    guest.write32(timer + 0x00, 10)  # Load
    guest.write32(timer + 0x08, 0xE2)  # Control: enable, periodic, interrupt enable, 32-bit
    guest.wait_for(0.001)


def _dual_timer_settle(guest, base, output):
    timer = _dual_timer_at(base, output)
    guest.write32(timer + 0x08, 0x20)
    guest.write32(timer + 0x0C, 1)


def _instance_at(guest, base):
    return next(path for path, instance in REFERENCE.instances.items() if instance.bases[guest.platform_type] == base)


# The telnet client on the terminal of a UART receiving, by (board, base).
TERMINAL_CLIENTS = {}
HOST_TIMEOUT = 60


def _uart_receive(guest, base, output):
    # CTRL: RX enable with the RX interrupt, or with the RX overrun
    # interrupt and a second character typed while the first is held.
    overrun = output == "rxOvrInt"
    guest.write32(base + 0x008, 0x22 if overrun else 0xA)
    terminal = "telnetterminal" + _instance_at(guest, base).removeprefix("UART")
    client, _ = telnet_client(guest.program.terminal_ports[terminal], guest.client.clock)
    TERMINAL_CLIENTS[id(guest), base] = client
    client.sendall(b"AB" if overrun else b"A")
    state = 0x8 if overrun else 0x2  # STATE: RX overrun, RX buffer full
    wait_within(lambda: guest.read32(base + 0x004) & state, guest.client.clock, f"{terminal} delivered nothing",
                within=HOST_TIMEOUT, step=lambda: guest.wait_for(0.001), look_every=0)


def _uart_provoke(guest, base, output):
    if output.startswith("rx"):
        _uart_receive(guest, base, output)
        return
    # CTRL: TX enable with the TX interrupt, or with the TX overrun
    # interrupt and a second character written while the first is held.
    overrun = output == "txOvrInt"
    guest.write32(base + 0x008, 0x11 if overrun else 0x5)
    for _ in range(2 if overrun else 1):
        guest.write32(base + 0x000, 0x41)
    guest.wait_for(0.001)


def _uart_settle(guest, base, _):
    client = TERMINAL_CLIENTS.pop((id(guest), base), None)
    if client:
        client.close()
        guest.read32(base + 0x000)  # the character held
    guest.write32(base + 0x008, 0)
    guest.write32(base + 0x004, 0xC)  # the overruns
    guest.write32(base + 0x00C, 0xF)


def _watchdog_provoke(guest, base, _):
    guest.write32(base + 0x000, 10)  # WDOGLOAD
    guest.write32(base + 0x008, 1)  # WDOGCONTROL: interrupt enable
    guest.wait_for(0.001)


def _watchdog_settle(guest, base, _):
    guest.write32(base + 0x008, 0)
    guest.write32(base + 0x00C, 1)


def _serial_port_provoke(guest, base, _):
    # The LCD never answers: a word sent brings a 0 word back, and reading
    # an empty FIFO raises the receive interrupt.
    guest.write32(base + 0x014, 0x4)  # SSPIMSC: receive
    guest.write32(base + 0x008, 0x1234)
    guest.read32(base + 0x008)


def _serial_port_settle(guest, base, _):
    guest.write32(base + 0x014, 0)
    guest.write32(base + 0x020, 0x3)


# Memory the small DMA controllers reach at type 0 and at the subsystem's
# types (SSRAM2 to PSRAM, SSRAM2 to the internal SRAM through their secure
# aliases), and an address no slave answers.
DMA_RAMS = {0: (0x20001000, 0x21000000), 1: (0x38001000, 0x30001000)}
HOLE = 0x00800000


def _small_dma_provoke(guest, base, output):
    # Channel 0 copies four words from one RAM to another, or from the hole
    # for the error.
    source, destination = DMA_RAMS[min(guest.platform_type, 1)]
    guest.write32(base + 0x030, 1)  # Configuration: enable
    guest.write32(base + 0x100, HOLE if output == "interr" else source)
    guest.write32(base + 0x104, destination)
    guest.write32(base + 0x108, 0)
    guest.write32(base + 0x10C, 4 | 2 << 18 | 2 << 21 | 1 << 26 | 1 << 27 | 1 << 31)
    guest.write32(base + 0x110, 1 | 1 << 14 | 1 << 15)
    guest.wait_for(0.001)


def _small_dma_settle(guest, base, _):
    guest.write32(base + 0x008, 0xFF)
    guest.write32(base + 0x010, 0xFF)
    guest.write32(base + 0x030, 0)


def _mhu_core(output):
    """The offset of the registers of the core behind intr_out[n]."""
    return 0x010 * int(output.removeprefix("intr_out[").removesuffix("]"))


def _mhu_provoke(guest, base, output):
    guest.write32(base + _mhu_core(output) + 0x004, 0x1)  # CPUnINTR_SET


def _mhu_settle(guest, base, output):
    guest.write32(base + _mhu_core(output) + 0x008, 0xF)  # CPUnINTR_CLR


# A word copy from SSRAM2 to PSRAM on one of the UVO DMA controller's channels.
UVO_SOURCE, UVO_DESTINATION = 0x20003000, 0x21001000


def _uvo_channel(base, output):
    return base + 0x1000 + 0x100 * int(output.removeprefix("irq_channel[").removesuffix("]"))


def _uvo_provoke(guest, base, output):
    channel = _uvo_channel(base, output)
    guest.write32(channel + 0x008, 1)  # CH_INTREN: done
    guest.write32(channel + 0x00C, 2 | 1 << 9 | 1 << 21)  # CH_CTRL: words, continue, done at the end
    guest.write32(channel + 0x010, UVO_SOURCE)
    guest.write32(channel + 0x018, UVO_DESTINATION)
    guest.write32(channel + 0x020, 4 | 4 << 16)  # CH_XSIZE
    guest.write32(channel + 0x030, 1 | 1 << 16)  # CH_XADDRINC
    guest.write32(channel + 0x000, 1)  # CH_CMD: enable
    guest.wait_for(0.001)


def _uvo_settle(guest, base, output):
    guest.write32(_uvo_channel(base, output) + 0x004, 0xB0000)  # CH_STATUS: done, error, stopped


# The subsystem's first memory protection controller, whose interrupt the
# Tarn secure map combines into mpc_out.
FIRST_MPC = 0x50083000


def _tarn_secure_provoke(guest, _base, _output):
    guest.write32(FIRST_MPC + 0x028, 1)  # INT_EN
    guest.write32(FIRST_MPC + 0x034, 1)  # INT_SET


def _tarn_secure_settle(guest, _base, _output):
    guest.write32(FIRST_MPC + 0x024, 1)  # INT_CLEAR
    guest.write32(FIRST_MPC + 0x028, 0)


def _ethernet_provoke(guest, base, _):
    # After reset the sent FIFO is empty, which sets status bit 2: unmasking
    # it activates the line.
    _select_bank(guest, "ethernet", base, 2)
    guest.write(base + 0x00D, [0x04], byte_width=1)  # INTERRUPT_MASK


def _ethernet_settle(guest, base, _):
    guest.write(base + 0x00D, [0], byte_width=1)
    _select_bank(guest, "ethernet", base, 0)


Provocation = namedtuple("Provocation", "provoke settle")
PROVOKED = {"timer": Provocation(_timer_provoke, _timer_settle),
            "dual_timer": Provocation(_dual_timer_provoke, _dual_timer_settle),
            "four_timer": Provocation(_dual_timer_provoke, _dual_timer_settle),
            "uart": Provocation(_uart_provoke, _uart_settle),
            "watchdog": Provocation(_watchdog_provoke, _watchdog_settle),
            "serial_port": Provocation(_serial_port_provoke, _serial_port_settle),
            "small_dma": Provocation(_small_dma_provoke, _small_dma_settle),
            "message_handling_unit": Provocation(_mhu_provoke, _mhu_settle),
            "uvo_dma": Provocation(_uvo_provoke, _uvo_settle),
            "tarn_secure_map": Provocation(_tarn_secure_provoke, _tarn_secure_settle),
            "ethernet": Provocation(_ethernet_provoke, _ethernet_settle)}
# Outputs of a provoked kind that a guest alone cannot raise here.
NOT_PROVOKED = {"reset_out": "a reset request resets the board",
                "ppc_out": "needs an access a peripheral protection controller blocks",
                "msc_out": "needs an access a master security controller blocks"}
# Kinds no scenario here provokes, and why.
KIND_NOT_PROVOKED = {"gpio": "nothing on the board drives a GPIO input, and only an input change raises it",
                     "power_policy_unit": "needs a power transition",
                     "tqb2_secure_map": "needs a security error",
                     "streaming_bridge": "needs the bridge's script; the worked sequences raise kpx_vsi0's"}
# Kinds absent below platform type 2, where the router still routes their lines.
ABSENT_BELOW_TYPE_2 = {"message_handling_unit"}


def _interrupt_cases():
    cases = []
    for platform_type in PLATFORM_TYPES:
        for row in REFERENCE.interrupts:
            if row.lines[platform_type] in ("-", "-/-"):
                continue
            kind = REFERENCE.instances[row.instance].kind
            reason = NOT_PROVOKED.get(row.output) if kind in PROVOKED else KIND_NOT_PROVOKED[kind]
            if kind in ABSENT_BELOW_TYPE_2 and platform_type < 2:
                reason = f"the {kind} is absent below type 2"
            marks = [pytest.mark.skip(reason=reason)] if reason else []
            cases.append(pytest.param(platform_type, row, marks=marks,
                                      id=f"type{platform_type}-{row.instance}.{row.output}"))
    return cases


def _watched(guest, lines):
    """The line each core is watched on: its own, or where the page marks
    it "-", the other core's where it has that line (which must then stay
    low); None where there is nothing to watch."""
    partners = list(reversed(lines))
    return [own if own is not None else (partner if partner is not None and core.has_line(partner) else None)
            for core, own, partner in zip(guest.cores, lines, partners)]


@pytest.mark.parametrize("platform_type, row", _interrupt_cases())
def test_each_listed_interrupt_line_is_raised_by_its_block(boards, platform_type, row):
    guest = boards(platform_type)
    kind, bases, _ = REFERENCE.instances[row.instance]
    base = bases[platform_type]
    # cpu0's line, then cpu1's; "-" where the router drives none the core has.
    lines = [None if line == "-" else int(line) for line in row.lines[platform_type].split("/")]
    lacking = [f"{name} has no line {line}" for name, core, line in zip(CORE_NAMES, guest.cores, lines)
               if line is not None and not core.has_line(line)]
    assert not lacking, f"the page names lines the cores lack: {lacking}"
    watched = _watched(guest, lines)
    provocation = PROVOKED[kind]

    def levels():
        return [None if line is None else core.level(line) for core, line in zip(guest.cores, watched)]
    assert levels() == [None if line is None else 0 for line in watched], "a line is raised before the block drives it"
    try:
        provocation.provoke(guest, base, row.output)
        raised = levels()
    finally:
        provocation.settle(guest, base, row.output)
    assert raised == [None if line is None else int(own is not None) for line, own in zip(watched, lines)], \
        f"levels of lines {watched} at cpu0/cpu1: {raised}"
    assert 1 not in levels(), "the line stays raised once the block is put back"


# The outputs that drive the cores' non-maskable interrupt and the types
# where their blocks are mapped, from the wiring of the board, the
# subsystem and the top: the board's watchdog through the board's OR gate,
# the subsystem's 32 kHz and secure watchdogs through the subsystem's OR
# gate into the board's, the GPIO loop-back fixture straight onto the
# board's NMI output, which drives the nmi input of cpu0 and of cpu1. The
# subsystem's non-secure watchdog raises a line instead.
EXPECTED_NMI = {("qwell_watchdog", "irq_out"): (0,),
                ("hlx200.s32k_watchdog", "irq_out"): (1, 2, 3),
                ("hlx200.secure_watchdog", "irq_out"): (1, 2, 3),
                ("GPIO_connection_test", "ext_nmi_test"): PLATFORM_TYPES}
BOTH_CORES = "NMI/NMI"
FIXTURE = "GPIO_connection_test"
NMI_BIT = 1 << 15  # of GPIO0's output, driving the fixture's ext_nmi_test


# The streaming bridges' interrupt outputs, wired past the signal routers
# straight to cpu0's lines 224 to 231 at every type; cpu1 has none.
EXPECTED_DIRECT_LINES = {f"kpx_vsi{k}": [f"{224 + k}/-"] * len(PLATFORM_TYPES)
                         for k in range(8)}


def test_the_page_gives_the_streaming_bridges_lines_as_wired():
    direct = {row.instance: row.lines for row in REFERENCE.interrupts if not row.input}
    assert direct == EXPECTED_DIRECT_LINES
    assert all(row.output == "intr" for row in REFERENCE.interrupts if not row.input)


def test_the_page_gives_each_result_code_of_the_socket_bridge():
    # -1 other error to -16 host not found, as the socket bridge's description lists them.
    assert REFERENCE.socket_codes == list(range(-1, -17, -1))


def test_the_page_gives_the_non_maskable_interrupt_as_wired():
    listed = {(row.instance, row.output): tuple(t for t in PLATFORM_TYPES if row.cores[t] != "-")
              for row in REFERENCE.nmi}
    assert listed == EXPECTED_NMI
    assert {core for row in REFERENCE.nmi for core in row.cores} <= {"-", BOTH_CORES}


# The rate of each block's clock: the board's clock divider (25 MHz) and the
# subsystem's (25 MHz) and 32 kHz divider (32000 Hz), from the master
# clock; the other blocks take no clock.
MHZ_25, KHZ_32 = 25_000_000, 32_000
EXPECTED_CLOCKS = {
    **{path: MHZ_25 for path in ("tqb2_timer0", "tqb2_timer1", "tqb2_qwell_dualtimer", "tavi_dualtimer",
                                 "qwell_watchdog", "bs223_ssp_tqb2", "UART0", "UART1", "UART2", "tqb2_uvo_dmac",
                                 "qwell_sysctrl", "fpga_sysctrl", "smsc_91c111", "dma0", "dma1", "dma2",
                                 "hlx200.qwell_dualtimer", "hlx200.timer0", "hlx200.timer1",
                                 "hlx200.secure_watchdog", "hlx200.nonsecure_watchdog")},
    "hlx200.s32k_timer": KHZ_32, "hlx200.s32k_watchdog": KHZ_32}


def test_the_page_gives_each_block_its_clock():
    assert set(EXPECTED_CLOCKS) <= set(REFERENCE.instances)
    wrong = {path: instance.clock_hz for path, instance in REFERENCE.instances.items()
             if instance.clock_hz != ([EXPECTED_CLOCKS[path]] if path in EXPECTED_CLOCKS else [])}
    assert not wrong, f"clocks (Hz) the page gives wrongly: {wrong}"


def _fixture_provoke(guest, _base, _output):
    guest.write32(REFERENCE.instances["GPIO0"].bases[guest.platform_type], NMI_BIT)  # DATA


def _fixture_settle(guest, _base, _output):
    guest.write32(REFERENCE.instances["GPIO0"].bases[guest.platform_type] + 0x004, 0)  # DATAOUT


def _nmi_cases():
    """Every watchdog the page maps at each type, and the fixture."""
    cases = [(platform_type, path, "irq_out") for platform_type in PLATFORM_TYPES
             for path, instance in REFERENCE.instances.items()
             if instance.kind == "watchdog" and instance.bases[platform_type] is not None]
    cases += [(platform_type, FIXTURE, "ext_nmi_test") for platform_type in PLATFORM_TYPES]
    return [pytest.param(*case, id=f"type{case[0]}-{case[1]}") for case in cases]


@pytest.mark.parametrize("platform_type, path, output", _nmi_cases())
def test_the_non_maskable_interrupt_is_raised_by_the_blocks_wired_to_it(boards, platform_type, path, output):
    guest = boards(platform_type)
    drives = platform_type in EXPECTED_NMI.get((path, output), ())
    if path == FIXTURE:
        provocation, base = Provocation(_fixture_provoke, _fixture_settle), None
    else:
        provocation, base = PROVOKED["watchdog"], REFERENCE.instances[path].bases[platform_type]
    assert guest.nmi() == (0, 0), "the non-maskable interrupt is raised before the block drives it"
    try:
        provocation.provoke(guest, base, output)
        raised = guest.nmi()
    finally:
        provocation.settle(guest, base, output)
    assert raised == ((1, 1) if drives else (0, 0)), f"NMI at cpu0/cpu1: {raised}"
    assert guest.nmi() == (0, 0), "the non-maskable interrupt stays raised once the block is put back"
