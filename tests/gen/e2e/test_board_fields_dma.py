"""The UVO DMA controller's fields on the board (platform type 0, through
cpu0): every field of the global registers and of both channels written
with ones and with zeros and read back as its access says; the fields whose
writes start a transfer, change a channel's security or latch a request
checked by a short scenario each; the build configuration the board's
controller shows; and a memory-to-memory copy programmed from nothing but
the field positions, the base address and the interrupt line that the
component reference gives."""

import os

import pytest

from field_checks import field_faults
from fields_dma import CHANNEL_0, CHANNEL_WINDOW, FIELDS, channel_fields
from guest_devices import Guest, base_of, each_type
from page_fields import PageFields

CHANNELS = (0, 1)

# Fields left to the scenarios below, and why the ones-and-zeros check
# cannot take them.
# The command bits a disabled channel drops at once.
DROPPED_COMMANDS = ("CLEARCMD", "DISABLECMD", "STOPCMD", "PAUSECMD", "RESUMECMD", "SRCSWTRIGINREQ", "DESSWTRIGINREQ")
BY_SCENARIO = {
    "ENABLECMD": "1 starts a command",
    **{name: "set only, and a disabled channel drops it at once: the pause scenario reads one back"
       for name in DROPPED_COMMANDS},
    "SWTRIGOUTACK": "a 1 on a disabled channel stays until the channel is cleared",
    "USER0": "ignores writes once the channel has been cleared", "USER1": "as USER0", "USER2": "as USER0",
    "USER3": "as USER0",
    "SCFGCHSEC0": "changes a channel's security", "SEC_CFG_LCK": "locks the security configuration until reset",
    "ALLCHSTOP": "set only: stays 1 until every channel of the block has stopped",
    "ALLCHPAUSE": "set only: stays 1 until every channel of the block has paused",
    **{name: "a write acts on the trigger inputs and stores nothing: a read shows their requests"
       for name in ("SECSIGNALVAL", "NSECSIGNALVAL")},
}
# NSEC_CHCFG reaches a channel through NSEC_CHPTR only when that channel is
# non-secure: the security scenario checks it.
NON_SECURE_CHANNEL_CONFIG = 0x218

# The build configuration of the board's controller after reset: two
# channels, 32-bit addresses, 32-bit data, channel IDs of no bits, two
# trigger inputs and outputs, trigger selection, the security extension,
# every channel feature and one general purpose output.
BUILD_CONFIGURATION = {0xFB0: 0x00027C20, 0xFB4: 0x00010402, 0xFB8: 0x00000300}
CHANNEL_BUILD_CONFIGURATION = {0xF8: 0x3C9F0001, 0xFC: 0x00080FFF}

# Channel registers the scenarios use, by window offset.
CH_CMD, CH_STATUS, CH_INTREN, CH_CTRL, CH_SRCADDR, CH_DESADDR, CH_XSIZE, CH_XADDRINC = (
    0x00, 0x04, 0x08, 0x0C, 0x10, 0x18, 0x20, 0x30)
CH_USER = (0xE8, 0xEC, 0xF0, 0xF4)
CH_SRCTRIGINCFG = 0x4C
ENABLECMD, CLEARCMD, STOPCMD, PAUSECMD, SWTRIGOUTACK = 1 << 0, 1 << 1, 1 << 3, 1 << 4, 1 << 24
STAT_DONE, STAT_STOPPED, STAT_PAUSED, STAT_SRCTRIGINWAIT = 1 << 16, 1 << 19, 1 << 20, 1 << 24
USESRCTRIGIN = 1 << 25
# CH_CTRL: word units, copy along the line, done at the end of the command.
WORD_COPY = 2 | 1 << 9 | 1 << 21
SCFG_CHSEC0, SEC_STATUS, SEC_CTRL, SEC_CHPTR, SEC_CHCFG, NSEC_CHPTR = 0x000, 0x108, 0x10C, 0x114, 0x118, 0x214
ALLCHSTOP, ALLCHPAUSE = 1 << 8, 1 << 9
STAT_ALLCHSTOPPED, STAT_ALLCHPAUSED = 1 << 18, 1 << 19
SOURCE, DESTINATION = 0x20003000, 0x21001000


# Write-1-to-clear flags the sweep cannot set, and why; the all-channels
# scenarios below set and clear STAT_ALLCHSTOPPED and STAT_ALLCHPAUSED.
NOT_SET_BY_THE_SWEEP = {
    "STAT_DISABLED": "set only when DISABLECMD meets a command link or an autoreload",
    "STAT_ALLCHSTOPPED": "the all-channels stop scenario", "STAT_ALLCHPAUSED": "the all-channels pause scenario",
    "STAT_SECACCVIO": "set by a non-secure access to a secure register, which cpu0's Secure space does not make",
}
# The board's channels are secure: the non-secure block's flags follow
# non-secure channels only.
NON_SECURE_STATUS = 0x208


def checked_by_writing(fields):
    return [field for field in fields if field.name not in BY_SCENARIO and field.name not in NOT_SET_BY_THE_SWEEP
            and field.offset not in (NON_SECURE_CHANNEL_CONFIG, NON_SECURE_STATUS)]


def dmac(guest):
    return base_of(guest.platform_type, "tqb2_uvo_dmac")


def channel(guest, number):
    return dmac(guest) + CHANNEL_0 + CHANNEL_WINDOW * number


def words(first, count):
    return [first + index for index in range(count)]


def program_copy(guest, number, source, destination, count):
    """Channel `number` set up for a word copy with its done interrupt;
    not enabled."""
    base = channel(guest, number)
    for offset, value in ((CH_INTREN, 1), (CH_CTRL, WORD_COPY), (CH_SRCADDR, source),
                          (CH_DESADDR, destination), (CH_XSIZE, count | count << 16),
                          (CH_XADDRINC, 1 | 1 << 16)):
        guest.write32(base + offset, value)


def settle(guest, number):
    """The channel disabled, its status and interrupt cleared."""
    base = channel(guest, number)
    guest.write32(base + CH_STATUS, 0x000F0000)
    guest.write32(base + CH_CMD, CLEARCMD)
    assert guest.read32(base + CH_CMD) & ENABLECMD == 0
    assert guest.read32(base + CH_STATUS) & ~STAT_PAUSED == 0


def copy_done(guest, number):
    """Channel `number` runs a copy to its end: STAT_DONE, and every
    channel of the block idle."""
    program_copy(guest, number, SOURCE, DESTINATION, 4)
    guest.write32(channel(guest, number) + CH_CMD, ENABLECMD)
    guest.wait_for(0.001)


def stopped_while_waiting(guest, number):
    """A command waiting for its source trigger, stopped: STAT_STOPPED."""
    base = channel(guest, number)
    program_copy(guest, number, SOURCE, DESTINATION, 4)
    guest.write32(base + CH_CTRL, WORD_COPY | USESRCTRIGIN)
    guest.write32(base + CH_CMD, ENABLECMD)
    guest.write32(base + CH_CMD, STOPCMD)
    guest.wait_for(0.001)
    guest.write32(base + CH_CTRL, WORD_COPY)


def errored(guest, number):
    """A command of 8-byte units on the 32-bit bus is refused: STAT_ERR."""
    program_copy(guest, number, SOURCE, DESTINATION, 4)
    guest.write32(channel(guest, number) + CH_CTRL, WORD_COPY | 3)
    guest.write32(channel(guest, number) + CH_CMD, ENABLECMD)
    guest.wait_for(0.001)


def channel_setters(number):
    return {"STAT_DONE": lambda guest, _: copy_done(guest, number),
            "STAT_STOPPED": lambda guest, _: stopped_while_waiting(guest, number),
            "STAT_ERR": lambda guest, _: errored(guest, number)}


@each_type(0)
def test_every_global_field_reads_back_as_its_access_says(guest):
    global_fields = [field for field in FIELDS["uvo_dma"] if field.offset < CHANNEL_0]
    set_first = {"STAT_ALLCHIDLE": lambda guest, _: copy_done(guest, 0)}
    assert field_faults(guest, dmac(guest), checked_by_writing(global_fields), set_first=set_first) == []
    settle(guest, 0)


@each_type(0)
@pytest.mark.parametrize("number", CHANNELS)
def test_every_channel_field_reads_back_as_its_access_says(guest, number):
    settle(guest, number)
    assert field_faults(guest, dmac(guest), checked_by_writing(channel_fields(number)),
                        set_first=channel_setters(number)) == []
    settle(guest, number)


@each_type(0)
def test_the_build_configuration_is_the_board_controllers(guest):
    base = dmac(guest)
    found = {offset: guest.read32(base + offset) for offset in BUILD_CONFIGURATION}
    for number in CHANNELS:
        found.update({(number, offset): guest.read32(channel(guest, number) + offset)
                      for offset in CHANNEL_BUILD_CONFIGURATION})
    expected = {**BUILD_CONFIGURATION, **{(number, offset): value for number in CHANNELS
                                          for offset, value in CHANNEL_BUILD_CONFIGURATION.items()}}
    assert found == expected


@each_type(0)
def test_the_software_trigger_acknowledge_is_kept_until_the_channel_is_cleared(guest):
    base = channel(guest, 1)
    settle(guest, 1)
    guest.write32(base + CH_CMD, SWTRIGOUTACK)
    guest.write32(base + CH_CMD, 0)
    assert guest.read32(base + CH_CMD) == SWTRIGOUTACK
    guest.write32(base + CH_CMD, CLEARCMD)
    assert guest.read32(base + CH_CMD) == 0


@each_type(0)
def test_a_pause_command_reads_back_while_its_command_waits(guest):
    """The command bits are set only, not write-only: PAUSECMD written to a
    command that waits for its source trigger stays set and reads back."""
    base = channel(guest, 1)
    settle(guest, 1)
    program_copy(guest, 1, SOURCE, DESTINATION, 4)
    guest.write32(base + CH_CTRL, WORD_COPY | USESRCTRIGIN)
    guest.write32(base + CH_CMD, ENABLECMD)
    guest.write32(base + CH_CMD, PAUSECMD)
    assert guest.read32(base + CH_CMD) == ENABLECMD | PAUSECMD
    guest.write32(base + CH_CMD, STOPCMD)
    guest.wait_for(0.001)
    guest.write32(base + CH_CTRL, WORD_COPY)
    settle(guest, 1)


@each_type(0)
def test_any_status_write_ends_a_trigger_wait(guest):
    base = channel(guest, 1)
    settle(guest, 1)
    program_copy(guest, 1, SOURCE, DESTINATION, 4)
    # A command that waits for a software request on its source trigger.
    guest.write32(base + CH_CTRL, WORD_COPY | USESRCTRIGIN)
    guest.write32(base + CH_SRCTRIGINCFG, 0)
    guest.write32(base + CH_CMD, ENABLECMD)
    guest.wait_for(0.001)
    assert guest.read32(base + CH_STATUS) & STAT_SRCTRIGINWAIT
    guest.write32(base + CH_STATUS, 0)
    assert guest.read32(base + CH_STATUS) & STAT_SRCTRIGINWAIT == 0
    guest.write32(base + CH_CMD, STOPCMD)
    guest.wait_for(0.001)
    settle(guest, 1)


@each_type(0)
def test_the_user_registers_hold_0_and_ignore_writes_once_the_channel_is_cleared(guest):
    base = channel(guest, 1)
    settle(guest, 1)
    for offset in CH_USER:
        guest.write32(base + offset, 0x5A5A0000 | offset)
    assert [guest.read32(base + offset) for offset in CH_USER] == [0] * 4


@each_type(0)
def test_a_channel_changes_security_only_while_idle_and_then_answers_the_non_secure_block(guest):
    base = dmac(guest)
    for number in CHANNELS:
        settle(guest, number)
    # Bits above the two channels keep their value (0).
    guest.write32(base + SCFG_CHSEC0, 0xFFFFFFFF)
    assert guest.read32(base + SCFG_CHSEC0) == 0x3
    guest.write32(base + SCFG_CHSEC0, 0x2)
    assert guest.read32(base + SCFG_CHSEC0) == 0x2
    # Channel 1 is now non-secure: NSEC_CHCFG reaches it, not channel 0.
    non_secure_config = [field for field in FIELDS["uvo_dma"] if field.offset == NON_SECURE_CHANNEL_CONFIG]
    guest.write32(base + NSEC_CHPTR, 1)
    assert field_faults(guest, base, non_secure_config) == []
    # Neither block reaches a channel of the other world or beyond the two.
    for pointer, config, channel_pointer in ((NSEC_CHPTR, NON_SECURE_CHANNEL_CONFIG, 0),
                                             (SEC_CHPTR, SEC_CHCFG, 1), (SEC_CHPTR, SEC_CHCFG, 2)):
        guest.write32(base + pointer, channel_pointer)
        guest.write32(base + config, 0x3FFFF)
        assert guest.read32(base + config) == 0
    guest.write32(base + NSEC_CHPTR, 0)
    guest.write32(base + SEC_CHPTR, 0)
    # A channel with an interrupt pending keeps its security.
    program_copy(guest, 1, SOURCE, DESTINATION, 4)
    guest.write32(channel(guest, 1) + CH_CMD, ENABLECMD)
    guest.wait_for(0.001)
    assert guest.read32(channel(guest, 1) + CH_STATUS) & STAT_DONE
    guest.write32(base + SCFG_CHSEC0, 0)
    assert guest.read32(base + SCFG_CHSEC0) == 0x2
    settle(guest, 1)
    guest.write32(base + SCFG_CHSEC0, 0)
    assert guest.read32(base + SCFG_CHSEC0) == 0


@each_type(0)
def test_all_channels_stop_is_kept_until_both_channels_have_stopped(guest):
    base = dmac(guest)
    guest.write32(base + SEC_CTRL, ALLCHSTOP)
    guest.write32(base + SEC_CTRL, 0)
    assert guest.read32(base + SEC_CTRL) & ALLCHSTOP
    for number in CHANNELS:
        program_copy(guest, number, SOURCE, DESTINATION + 0x100 * number, 4)
        guest.write32(channel(guest, number) + CH_CMD, ENABLECMD)
    guest.wait_for(0.001)
    assert [guest.read32(channel(guest, number) + CH_STATUS) & STAT_STOPPED for number in CHANNELS] == [
        STAT_STOPPED] * 2
    assert guest.read32(base + SEC_CTRL) & ALLCHSTOP == 0
    assert guest.read32(base + SEC_STATUS) & STAT_ALLCHSTOPPED
    guest.write32(base + SEC_STATUS, STAT_ALLCHSTOPPED)
    assert guest.read32(base + SEC_STATUS) & STAT_ALLCHSTOPPED == 0
    for number in CHANNELS:
        settle(guest, number)


@each_type(0)
def test_all_channels_pause_holds_both_copies_until_the_pause_is_cleared(guest):
    base = dmac(guest)
    guest.write(SOURCE, words(0x9A000000, 8))
    guest.write(DESTINATION, [0] * 0x48)
    guest.write32(base + SEC_CTRL, ALLCHPAUSE)
    guest.write32(base + SEC_CTRL, 0)
    assert guest.read32(base + SEC_CTRL) & ALLCHPAUSE
    for number in CHANNELS:
        program_copy(guest, number, SOURCE, DESTINATION + 0x100 * number, 8)
        guest.write32(channel(guest, number) + CH_CMD, ENABLECMD)
    guest.wait_for(0.001)
    assert [guest.read32(channel(guest, number) + CH_STATUS) & STAT_PAUSED for number in CHANNELS] == [
        STAT_PAUSED] * 2
    assert guest.read32(base + SEC_STATUS) & STAT_ALLCHPAUSED
    guest.write32(base + SEC_STATUS, STAT_ALLCHPAUSED)
    assert guest.read32(base + SEC_STATUS) & STAT_ALLCHPAUSED == 0
    assert guest.read32(base + SEC_CTRL) & ALLCHPAUSE == 0
    guest.wait_for(0.001)
    for number in CHANNELS:
        assert guest.read(DESTINATION + 0x100 * number, 8) == words(0x9A000000, 8)
        assert guest.read32(channel(guest, number) + CH_STATUS) & STAT_DONE
        settle(guest, number)


def test_the_security_configuration_lock_holds_until_reset():
    """On a board of its own: the lock cannot be undone by a write."""
    guest = Guest(os.environ["ZRK_PROGRAM"], 0)
    try:
        base = dmac(guest)
        scfg_ctrl = base + 0x040
        guest.write32(scfg_ctrl, 1 << 31)
        guest.write32(scfg_ctrl, 0)
        assert guest.read32(scfg_ctrl) == 1 << 31
        guest.write32(base + 0x008, 0xFFFFFFFF)  # SCFG_TRIGINSEC0
        assert guest.read32(base + 0x008) == 0
    finally:
        guest.stop_program()


@each_type(0)
def test_a_copy_programmed_from_the_page_moves_its_words_and_raises_its_line(guest):
    page = PageFields("uvo_dma", "tqb2_uvo_dmac")
    line = page.lines["irq_channel[0]"]
    settle(guest, 0)
    guest.write(SOURCE, words(0x7E110000, 32))
    guest.write(DESTINATION, [0] * 32)
    for register, values in (("CH_INTREN", {"INTREN_DONE": 1}),
                             ("CH_CTRL", {"TRANSIZE": 2, "XTYPE": 1, "DONETYPE": 1}),
                             ("CH_SRCADDR", {"SRCADDR": SOURCE}), ("CH_DESADDR", {"DESADDR": DESTINATION}),
                             ("CH_XSIZE", {"SRCXSIZE": 32, "DESXSIZE": 32}),
                             ("CH_XADDRINC", {"SRCXADDRINC": 1, "DESXADDRINC": 1}),
                             ("CH_CMD", {"ENABLECMD": 1})):
        guest.write32(page.address(register), page.word(register, **values))
    guest.wait_for(0.001)
    assert guest.read(DESTINATION, 32) == words(0x7E110000, 32)
    status = guest.read32(page.address("CH_STATUS"))
    assert status & page.mask("CH_STATUS", "STAT_DONE") and status & page.mask("CH_STATUS", "INTR_DONE")
    assert guest.line(line) == (1, 1)
    guest.write32(page.address("CH_STATUS"), page.word("CH_STATUS", STAT_DONE=1))
    assert guest.line(line) == (0, 0)
    settle(guest, 0)
