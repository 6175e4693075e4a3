"""The host bridges of the whole board where the component reference puts
them beyond their secure addresses: the socket bridge at its non-secure
alias at every type, and its own accesses reaching request blocks where
the reference says (test_board_bridges.py: the bridges at their secure
addresses and their scripts). Each case starts a board of its own."""

import pytest

from guest_devices import Guest
from page_fields import PageFields
from reference_page import read_page
from test_board_bridges import BRIDGES, INDEX_SCRIPT, SCRATCH, UNANSWERED, VIO_SCRIPT, VIO_VALUE, VIO_VALUE0, \
    _dma_word, socket_request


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
