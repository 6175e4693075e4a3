"""The UVO DMA controller on the whole board, programmed through cpu0's
memory: an ENABLE it refuses keeps the channel's error interrupt in the
secure control block."""

from board_program import start_board  # noqa: F401 - start_board is a fixture

# The controller in the TQB2 map; channel 0 at 0x1000, the secure control
# block at 0x100.
DMAC_BASE = 0x40025000
CH_CMD, CH_STATUS, CH_INTREN, CH_CTRL, CH_ERRINFO = 0x1000, 0x1004, 0x1008, 0x100C, 0x1090
SEC_CHINTRSTATUS0, SEC_STATUS, SEC_CTRL = 0x100, 0x108, 0x10C
ENABLECMD = 1 << 0
INTREN_ERR, INTR_ERR, STAT_ERR = 1 << 1, 1 << 1, 1 << 17
INTREN_ANYCHINTR, INTR_ANYCHINTR = 1 << 0, 1 << 0
CFGERR, REGVALERR = 1 << 1, 1 << 25
EIGHT_BYTE_UNITS, XTYPE_CONTINUE = 3, 1 << 9


def test_a_refused_enable_keeps_the_channels_interrupt_in_its_block(start_board):
    board = start_board()
    guest = board.guest()

    def register(offset):
        return guest.read32(DMAC_BASE + offset)

    guest.write32(DMAC_BASE + SEC_CTRL, INTREN_ANYCHINTR)
    guest.write32(DMAC_BASE + CH_CTRL, EIGHT_BYTE_UNITS | XTYPE_CONTINUE)
    guest.write32(DMAC_BASE + CH_INTREN, INTREN_ERR)
    guest.write32(DMAC_BASE + CH_CMD, ENABLECMD)

    assert register(CH_CMD) & ENABLECMD == 0
    assert register(CH_STATUS) == STAT_ERR | INTR_ERR
    assert register(CH_ERRINFO) == CFGERR | REGVALERR
    assert register(SEC_CHINTRSTATUS0) == 1
    assert register(SEC_STATUS) & INTR_ANYCHINTR == INTR_ANYCHINTR
