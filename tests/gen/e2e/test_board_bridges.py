"""The host bridges of the whole board, set up as the README says: scripts
named by the factories' default basenames in the folder that the board's
v_path names, with same-named decoys earlier on Python's search path, and a
guest write through the I/O bridge's window. The scripts record what they
are asked into one log, by who they are. And the bridges where the component
reference maps them, reached through dma0 at types 0 and 2, each raising the
line the reference gives; the socket bridge at its non-secure alias at
every type, and its own accesses reaching request blocks where the
reference says; a failing script function printed once."""

import os

import pytest

from board_program import HEADLESS, NO_TERMINAL_PROGRAMS, settings, start_board  # noqa: F401 - a fixture
from guest_devices import Guest
from page_fields import PageFields
from progress import run_to_end
from reference_page import read_page

# The I/O bridge's window in the board's map: the second 64 KiB from
# 0x4FEE0000; value register i at 0x010 + 4 i.
VIO_VALUE0 = 0x4FEF0000 + 0x010
SCRIPTS = ["velk_vio"] + [f"velk_vsi{index}" for index in range(8)]

SCRIPT = """
def log(*words):
    with open({log!r}, "a") as out:
        out.write(" ".join(str(word) for word in ({who!r}, __name__) + words) + "\\n")
def init():
    log("init")
def wrValue(i, v):
    log("wrValue", i, v)
"""


def test_bridges_run_their_scripts_from_v_path(start_board, tmp_path):
    log = tmp_path / "calls.log"
    scripts, decoys = tmp_path / "scripts", tmp_path / "decoys"
    for folder in (scripts, decoys):
        folder.mkdir()
        for name in SCRIPTS:
            (folder / f"{name}.py").write_text(SCRIPT.format(log=str(log), who=folder.name))
    board = start_board(*settings(**{"zrk_tqb2.v_path": scripts}), env={"PYTHONPATH": str(decoys)})
    assert sorted(log.read_text().splitlines()) == sorted(f"scripts {name} init" for name in SCRIPTS)

    guest = board.guest()
    guest.write32(VIO_VALUE0 + 4 * 5, 40)
    assert log.read_text().splitlines()[-1] == "scripts velk_vio wrValue 5 40"
    # A debugger's read shows the stored register without asking the script.
    assert guest.read32(VIO_VALUE0 + 4 * 5) == 40


ENDING_SCRIPT = """
import atexit
def init():
    atexit.register(lambda: open({log!r}, "a").write(__name__ + " ends\\n"))
"""


def test_scripts_end_with_the_run(program, tmp_path):
    """The program ends without taking its tree apart: each bridge still
    ends its script's interpreter at the end of the run, so that what the
    script leaves for its end (exit handlers, files it holds) happens."""
    log = tmp_path / "ends.log"
    for name in SCRIPTS:
        (tmp_path / f"{name}.py").write_text(ENDING_SCRIPT.format(log=str(log)))
    environment = {key: value for key, value in os.environ.items() if key not in HEADLESS}
    done = run_to_end([program, *NO_TERMINAL_PROGRAMS, *settings(**{"zrk_tqb2.v_path": tmp_path}),
                           "--run-time", "0"], capture_output=True, text=True, env=environment, within=120)
    assert done.returncode == 0, done.stderr
    assert sorted(log.read_text().splitlines()) == sorted(f"{name} ends" for name in SCRIPTS)


# Each streaming bridge loads the script named after its index (vsi_idx k:
# velk_vsi<k>.py), whose user registers here read k; wrIRQ keeps the status
# it is given, so IRQ_SET raises the bridge's line while IRQ_ENABLE is 1.
INDEX_SCRIPT = """
INDEX = int(__name__.removeprefix("velk_vsi"))
def init():
    pass
def rdRegs(i):
    return INDEX
def wrIRQ(status):
    return status
"""
BRIDGES = [f"kpx_vsi{k}" for k in range(8)]
# The I/O bridge's script: value register i reads VIO_VALUE + i.
VIO_VALUE = 40
VIO_SCRIPT = f"""
def init():
    pass
def rdValue(i):
    return {VIO_VALUE} + i
"""
# dma0 at each type, and the memory its one-word copies go through (PSRAM;
# SSRAM2's secure alias), which the bridges' own accesses reach.
DMA0 = {0: 0x50018000, 1: 0x50110000, 2: 0x50110000, 3: 0x50110000}
SCRATCH = {0: 0x21003000, 1: 0x38003000, 2: 0x38003000, 3: 0x38003000}
UNANSWERED = 0x7FFFFFFF  # word 0 of a request block before the bridge answers
C0_SRC_ADDR, C0_DEST_ADDR, C0_LLI, C0_CONTROL, C0_CONFIGURATION, CONFIGURATION = (0x100, 0x104, 0x108, 0x10C,
                                                                                 0x110, 0x030)
ONE_WORD = 1 | 2 << 18 | 2 << 21


def _dma_word(guest, source, destination):
    """dma0 copies one word, as a guest's store or load would reach a bridge."""
    dma = DMA0[guest.platform_type]
    guest.write32(dma + CONFIGURATION, 1)
    for offset, value in ((C0_SRC_ADDR, source), (C0_DEST_ADDR, destination), (C0_LLI, 0),
                          (C0_CONTROL, ONE_WORD), (C0_CONFIGURATION, 1)):
        guest.write32(dma + offset, value)
    guest.wait_for(0.0001)
    guest.write32(dma + CONFIGURATION, 0)


@pytest.fixture(params=(0, 2), ids=lambda t: f"type{t}")
def bridges_board(request, program, tmp_path):
    for name in BRIDGES:
        (tmp_path / f"{name.replace('kpx_', 'velk_')}.py").write_text(INDEX_SCRIPT)
    (tmp_path / "velk_vio.py").write_text(VIO_SCRIPT)
    guest = Guest(program, request.param, **{"zrk_tqb2.v_path": tmp_path})
    yield guest
    guest.stop_program()


def test_each_bridge_answers_where_the_reference_maps_it_and_raises_its_line(bridges_board):
    """The page's addresses, registers, interrupt lines and protection bits,
    used as a guest would, for the streaming bridges, the I/O bridge and the
    socket bridge: at types 1 to 3 the bridges answer dma0 once their bits
    of APBSPPPCEXP1 are set."""
    guest, platform_type = bridges_board, bridges_board.platform_type
    page = read_page()
    scratch = SCRATCH[platform_type]
    if platform_type:
        tarn = PageFields("tarn_secure_map", "hlx200.secure_control_register_block")
        guest.write32(tarn.address("APBSPPPCEXP1", platform_type),
                      tarn.word("APBSPPPCEXP1", **{"kpx_vsi0 to kpx_vsi7": 1, "kpx_vio": 1, "kpx_vsocket": 1}))
    vsi = PageFields("streaming_bridge")
    lines = {row.instance: int(row.lines[platform_type].split("/")[0]) for row in page.interrupts
             if row.instance in BRIDGES}

    def write(address, value):
        guest.write32(scratch, value)
        _dma_word(guest, scratch, address)

    for index, name in enumerate(BRIDGES):
        base = page.instances[name].bases[platform_type]
        _dma_word(guest, base + vsi.offsets["USER0 to USER63"], scratch)
        assert guest.read32(scratch) == index, f"{name} at 0x{base:08X}"
        write(base + vsi.offsets["IRQ_ENABLE"], 1)
        write(base + vsi.offsets["IRQ_SET"], 1)
        raised = guest.line(lines[name])
        write(base + vsi.offsets["IRQ_CLEAR"], 1)
        write(base + vsi.offsets["IRQ_ENABLE"], 0)
        assert (raised, guest.line(lines[name])) == ((1,), (0,)), f"{name}'s line {lines[name]} at cpu0"

    vio = PageFields("io_bridge", "kpx_vio")
    _dma_word(guest, vio.address("VALUE0 to VALUE63", platform_type) + 4 * 3, scratch)
    assert guest.read32(scratch) == VIO_VALUE + 3

    socket_bridge = PageFields("socket_bridge", "kpx_vsocket")
    assert socket_request(guest, socket_bridge.bases[platform_type], scratch + 0x100) < 64


def socket_request(guest, bridge, block, scratch=None):
    """Word 0 of a SOCKET request (IPv4, datagram) at `block`, its address
    carried by dma0 from `scratch` to the register at the bridge's base
    `bridge`: a handle, or UNANSWERED. A socket it opened is closed again."""
    socket_bridge = PageFields("socket_bridge")
    scratch = scratch or SCRATCH[guest.platform_type]
    guest.write(block, [UNANSWERED, 1, 2, 0])
    guest.write32(scratch, block)
    _dma_word(guest, scratch, bridge + socket_bridge.offsets["SOCKET"])
    handle = guest.read32(block)
    if handle < 64:
        guest.write(block, [UNANSWERED, handle])
        _dma_word(guest, scratch, bridge + socket_bridge.offsets["CLOSE"])
        assert guest.read32(block) == 0
    return handle


@pytest.fixture
def board_at(program, tmp_path):
    """Starts the board at a platform type with the bridges' scripts,
    stopped with the test."""
    for name in BRIDGES:
        (tmp_path / f"{name.replace('kpx_', 'velk_')}.py").write_text(INDEX_SCRIPT)
    (tmp_path / "velk_vio.py").write_text(VIO_SCRIPT)
    started = []

    def start(platform_type):
        started.append(Guest(program, platform_type, **{"zrk_tqb2.v_path": tmp_path}))
        return started[-1]
    yield start
    for guest in started:
        guest.stop_program()


# The non-secure aliases, 0x10000000 below the bridges' addresses.
SOCKET_BRIDGE, SOCKET_BRIDGE_NON_SECURE = 0x5FEE0000, 0x4FEE0000
STREAMING_BRIDGE_NON_SECURE = 0x4FF00000  # kpx_vsi0's (the I/O bridge's holds VIO_VALUE0)
STREAMING_USER0 = 0x300  # a streaming bridge's first user register
# At types 1 to 3 the Tarn secure control register block, in its secure map
# and in its non-secure one, guards the bridges through its expansion 1 APB
# controls: bit 14 the socket bridge, 13 the I/O bridge, 12 the streaming
# bridges; NSMSCEXP bit 16 makes dma0's transfers non-secure.
TARN_SECURE, TARN_NON_SECURE = 0x50080000, 0x40080000
APBNSPPCEXP1, NSMSCEXP = TARN_SECURE + 0x084, TARN_SECURE + 0x0D0
APBNSPPPCEXP1 = TARN_NON_SECURE + 0x0C4
BRIDGE_BITS = 1 << 14 | 1 << 13 | 1 << 12
DMA0_NON_SECURE = 1 << 16


@pytest.mark.parametrize("platform_type", (0, 1, 2, 3))
def test_the_bridges_answer_at_their_non_secure_aliases_as_the_reference_says(board_at, platform_type):
    """Type 0: to dma0 as it is after reset. Types 1 to 3: once
    APBNSPPCEXP1 makes them non-secure, at their non-secure aliases only, to
    a non-secure dma0 (its NSMSCEXP bit) once APBNSPPPCEXP1 lets non-secure
    unprivileged accesses reach them."""
    guest = board_at(platform_type)
    assert read_page().instances["kpx_vsocket"].bases[platform_type] == SOCKET_BRIDGE
    block, scratch = SCRATCH[platform_type] + 0x100, SCRATCH[platform_type]
    if platform_type:
        guest.write32(APBNSPPCEXP1, BRIDGE_BITS)
        guest.write32(APBNSPPPCEXP1, BRIDGE_BITS)
        assert socket_request(guest, SOCKET_BRIDGE, block) == UNANSWERED
        guest.write32(NSMSCEXP, DMA0_NON_SECURE)
        # The extra PSRAM's non-secure alias carries the words.
        scratch = 0x81003000
        assert socket_request(guest, SOCKET_BRIDGE, block, scratch) == UNANSWERED
    assert socket_request(guest, SOCKET_BRIDGE_NON_SECURE, block, scratch) < 64
    for index in range(8):
        _dma_word(guest, STREAMING_BRIDGE_NON_SECURE + 0x10000 * index + STREAMING_USER0, scratch)
        assert guest.read32(scratch) == index, f"kpx_vsi{index}"
    _dma_word(guest, VIO_VALUE0 + 4 * 3, scratch)
    assert guest.read32(scratch) == VIO_VALUE + 3


# Where a request block lies, by type, and whether the bridge's own
# (secure, unprivileged) accesses reach it: PSRAM and the extra PSRAM take
# it, PSRAM_Z16 refuses such accesses, and at types 1 to 3 a block that
# SSRAM2's memory protection controller makes non-secure refuses them.
REQUEST_BLOCKS = [
    (0, "PSRAM", 0x21003100, True),
    (0, "extra PSRAM", 0x22000100, True),
    (0, "PSRAM_Z16", 0x60000100, False),
    (2, "SSRAM2, secure alias", 0x38003100, True),
    (2, "extra PSRAM", 0x81000100, True),
    (2, "SSRAM2, a block made non-secure", 0x38000100, False),
]


@pytest.mark.parametrize("platform_type", (0, 2))
def test_the_socket_bridges_own_accesses_reach_request_blocks_as_the_reference_says(board_at, platform_type):
    guest = board_at(platform_type)
    if platform_type:
        secure = PageFields("tarn_secure_map", "hlx200.secure_control_register_block")
        guest.write32(secure.address("APBSPPPCEXP1", platform_type),
                      secure.word("APBSPPPCEXP1", kpx_vsocket=1))
        # SSRAM2's first 32 blocks (8 KiB) non-secure.
        mpc = PageFields("memory_protection_controller", "mpc_tarnss_ssram2")
        guest.write32(mpc.address("BLK_IDX", platform_type), 0)
        guest.write32(mpc.address("BLK_LUT", platform_type), 0xFFFFFFFF)
    answered = {memory: socket_request(guest, SOCKET_BRIDGE, block) != UNANSWERED
                for at_type, memory, block, _ in REQUEST_BLOCKS if at_type == platform_type}
    assert answered == {memory: reached for at_type, memory, _, reached in REQUEST_BLOCKS
                        if at_type == platform_type}


NONE_SCRIPT = """
def init():
    pass
def rdRegs(i):
    return None
"""


def test_a_script_functions_failures_are_printed_once_and_counted_at_the_end(program, tmp_path):
    (tmp_path / "velk_vsi0.py").write_text(NONE_SCRIPT)
    guest = Guest(program, 0, **{"zrk_tqb2.v_path": tmp_path})
    try:
        user0 = (read_page().instances["kpx_vsi0"].bases[0]
                 + PageFields("streaming_bridge").offsets["USER0 to USER63"])
        for _ in range(3):
            guest.write32(SCRATCH[0], 0)
            _dma_word(guest, user0, SCRATCH[0])
            assert guest.read32(SCRATCH[0]) == 0xFFFFFFFF
    finally:
        guest.stop_program()
    printed = everything_printed(guest.program)
    assert [line for line in printed if "Python function rdRegs" in line] == [
        "C :       [ERROR]\tPython function rdRegs failed",
        "C :       [ERROR]\tPython function rdRegs: 2 more failures after the first (not shown)"]
    assert sum("TypeError" in line for line in printed) == 1


def everything_printed(board):
    """Every line the ended program wrote, on either stream."""
    printed, ended = list(board.output), 0
    while ended < 2:
        line = board.lines.get(timeout=30)
        if line is None:
            ended += 1
        else:
            printed.append(line)
    return printed
