"""Protection on the whole board at the subsystem's types, driven as a
secure guest driver does: dma0 made a non-secure master through the
secure control block, then its accesses into SSRAM2 behind its memory
protection controller and into the FPGA block behind its peripheral
protection controller are refused, read as zero or aborted as
configured, each controller's status and interrupt raised through the
secure control block on its combined line of both cores, then cleared; and
let through once configured non-secure."""

from guest_devices import Registers, base_of, each_type
from guest_small_dma import copy_words, small_dma

MPC = {"ctrl": 0x000, "blk_idx": 0x018, "blk_lut": 0x01C, "int_stat": 0x020, "int_clear": 0x024, "int_en": 0x028,
       "int_info1": 0x02C, "int_info2": 0x030}
ABORT_RESPONSE = 1 << 4
MPC_RESET_CTRL = 0x100
TARN_NON_SECURE = {"apbnspppcexp2": 0x0C8}
TARN_SECURE = {"secrespcfg": 0x010, "mpc_status": 0x01C, "ppc_status": 0x020, "ppc_clear": 0x024,
               "ppc_enable": 0x028, "apbnsppcexp2": 0x088, "nsmscexp": 0x0D0}
DMA0_NON_SECURE = 1 << 16
SSRAM2_MPC_INPUT, FPGA_PPC_INPUT = 1 << 17, 1 << 6  # mpc_in[17], ppc_in[6]
FPGA_PORT = 1 << 2  # the FPGA block's port of the third APB expansion controller
MPC_LINE, PPC_LINE, DMA0_ERROR_LINE = 9, 10, 56
NON_SECURE_BIT = 1 << 16  # of INT_INFO2

# SSRAM2 through its non-secure and its secure view: a source in blocks
# 0 to 31 of 256 bytes (table word 0), made non-secure for the scenario,
# and a destination in blocks 32 to 63 (table word 1).
SOURCE = 0x28001000
SSRAM2_NON_SECURE, SSRAM2_SECURE = 0x28003000, 0x38003000
SOURCE_LUT_WORD, LUT_WORD = 0, 1
# The FPGA block's MISC register through the non-secure and the secure view.
FPGA_MISC_NON_SECURE, FPGA_MISC = 0x40302000 + 0x4C, 0x50302000 + 0x4C
MARK = 0x5A5A0FF0


def set_up(guest):
    secure = Registers(base_of(guest.platform_type, "hlx200.secure_control_register_block.secure"), TARN_SECURE)
    mpc = Registers(base_of(guest.platform_type, "mpc_tarnss_ssram2"), MPC)
    guest.write32(secure.nsmscexp, DMA0_NON_SECURE)
    guest.write32(mpc.blk_idx, SOURCE_LUT_WORD)
    guest.write32(mpc.blk_lut, 0xFFFFFFFF)
    return secure, mpc, small_dma(guest, "dma0")


def restore(guest, secure, mpc):
    """Every block secure again, the controller as after reset, dma0 secure."""
    for word in (SOURCE_LUT_WORD, LUT_WORD):
        guest.write32(mpc.blk_idx, word)
        guest.write32(mpc.blk_lut, 0)
    guest.write32(mpc.ctrl, MPC_RESET_CTRL)
    guest.write32(mpc.int_en, 0)
    guest.write32(mpc.int_clear, 1)
    guest.write32(secure.nsmscexp, 0)


def refused(guest, dma):
    """The copy's outcome: (terminal count, error) raw bits; both cleared."""
    outcome = (guest.read32(dma.raw_tc), guest.read32(dma.raw_error))
    guest.write32(dma.tc_clear, 1)
    guest.write32(dma.error_clear, 1)
    return outcome


@each_type(1, 2, 3)
def test_a_memory_protection_controller_refuses_a_non_secure_dma_write(guest):
    secure, mpc, dma = set_up(guest)
    guest.write32(SSRAM2_SECURE, MARK)
    guest.write32(mpc.int_en, 1)
    try:
        # Every block secure: the write is ignored and reported.
        copy_words(guest, dma, SOURCE, SSRAM2_NON_SECURE, 1)
        assert refused(guest, dma) == (1, 0)
        assert guest.read32(SSRAM2_SECURE) == MARK
        assert [guest.read32(mpc.int_stat), guest.read32(mpc.int_info1)] == [1, SSRAM2_NON_SECURE]
        assert guest.read32(mpc.int_info2) & NON_SECURE_BIT
        assert (guest.read32(secure.mpc_status), guest.line(MPC_LINE)) == (SSRAM2_MPC_INPUT, (1, 1))
        guest.write32(mpc.int_clear, 1)
        assert (guest.read32(mpc.int_stat), guest.read32(secure.mpc_status), guest.line(MPC_LINE)) == (0, 0, (0, 0))

        # Configured to abort: the copy fails on its error line.
        guest.write32(mpc.ctrl, MPC_RESET_CTRL | ABORT_RESPONSE)
        copy_words(guest, dma, SOURCE, SSRAM2_NON_SECURE, 1)
        assert guest.line(DMA0_ERROR_LINE) == (1, 1)
        assert refused(guest, dma) == (0, 1)
        guest.write32(mpc.int_clear, 1)

        # The block made non-secure: the write goes through.
        guest.write32(mpc.blk_idx, LUT_WORD)
        guest.write32(mpc.blk_lut, 0xFFFFFFFF)
        copy_words(guest, dma, SOURCE, SSRAM2_NON_SECURE, 1)
        assert refused(guest, dma) == (1, 0)
        assert guest.read32(SSRAM2_SECURE) == guest.read32(SOURCE + 0x10000000)
        assert guest.read32(mpc.int_stat) == 0
    finally:
        restore(guest, secure, mpc)


@each_type(1, 2, 3)
def test_a_peripheral_protection_controller_refuses_a_non_secure_dma_read(guest):
    secure, mpc, dma = set_up(guest)
    non_secure = Registers(base_of(guest.platform_type, "hlx200.secure_control_register_block.nonsecure"),
                           TARN_NON_SECURE)
    guest.write32(FPGA_MISC, MARK)
    # The destination: secure SSRAM2 written through its non-secure view.
    guest.write32(mpc.blk_idx, LUT_WORD)
    guest.write32(mpc.blk_lut, 0xFFFFFFFF)
    guest.write32(secure.ppc_enable, FPGA_PPC_INPUT)
    try:
        # The FPGA port secure: the read gives zero and is reported.
        guest.write32(SSRAM2_SECURE, 0x1234)
        copy_words(guest, dma, FPGA_MISC_NON_SECURE, SSRAM2_NON_SECURE, 1)
        assert refused(guest, dma) == (1, 0)
        assert guest.read32(SSRAM2_SECURE) == 0
        assert (guest.read32(secure.ppc_status), guest.line(PPC_LINE)) == (FPGA_PPC_INPUT, (1, 1))
        guest.write32(secure.ppc_clear, FPGA_PPC_INPUT)
        assert (guest.read32(secure.ppc_status), guest.line(PPC_LINE)) == (0, (0, 0))

        # Configured to abort.
        guest.write32(secure.secrespcfg, 1)
        copy_words(guest, dma, FPGA_MISC_NON_SECURE, SSRAM2_NON_SECURE, 1)
        assert refused(guest, dma) == (0, 1)
        guest.write32(secure.ppc_clear, FPGA_PPC_INPUT)
        guest.write32(secure.secrespcfg, 0)

        # The port made non-secure: the read goes through.
        guest.write32(secure.apbnsppcexp2, FPGA_PORT)
        guest.write32(non_secure.apbnspppcexp2, FPGA_PORT)
        copy_words(guest, dma, FPGA_MISC_NON_SECURE, SSRAM2_NON_SECURE, 1)
        assert refused(guest, dma) == (1, 0)
        assert guest.read32(SSRAM2_SECURE) == MARK
        assert guest.read32(secure.ppc_status) == 0
    finally:
        guest.write32(non_secure.apbnspppcexp2, 0)
        guest.write32(secure.apbnsppcexp2, 0)
        guest.write32(secure.ppc_clear, FPGA_PPC_INPUT)
        guest.write32(secure.ppc_enable, 0)
        restore(guest, secure, mpc)
