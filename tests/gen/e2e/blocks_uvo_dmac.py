"""The UVO DMA controller's register bank as its description gives it: the
four global groups, channel 0, and the identification of channels 1 and 2. The build configuration registers (global
and per channel) and the template pattern registers depend on the
controller's configuration and are left out."""

from register_tables import COMPONENT_ID, Block, Write

# The identification value: product 0x6E1, designer 0x5A7.
_IIDR = 0x6E1005A7
_SECURE_CONFIGURATION = (0x000, 0x008, 0x028, 0x040, 0x044)
_CONTROL_GROUP = (0x00, 0x08, 0x0C, 0x14, 0x18, 0xF0, 0xF4, 0xF8, 0xFC)
_INFORMATION = {0xFC8: _IIDR, 0xFCC: 0, 0xFD0: 0x15, 0xFE0: 0xE1, 0xFE4: 0x76, 0xFE8: 0x0A, 0xFEC: 0,
                **COMPONENT_ID}

# Channel registers by offset within a channel's 0x100 bytes; those not
# named here reset to 0.
_CHANNEL_NON_ZERO = {0x0C: 0x00200200, 0x28: 0x000F0400, 0x2C: 0x000F0400, 0xC8: _IIDR}
_CHANNEL_ZERO = (0x00, 0x04, 0x08, 0x10, 0x14, 0x18, 0x1C, 0x20, 0x24, 0x30, 0x34, 0x38, 0x3C, 0x40, 0x4C, 0x50,
                 0x54, 0x58, 0x60, 0x68, 0x70, 0x74, 0x78, 0x7C, 0x80, 0x88, 0x8C, 0x90, 0xCC, 0xE8, 0xEC, 0xF0,
                 0xF4)
_CHANNEL_0 = 0x1000
# The controller has its default two channels: channel 1 identifies itself,
# channel 2's registers are out of bounds and read 0.
_CHANNELS_1_AND_2 = {0x11C8: _IIDR, 0x12C8: 0}


def _registers():
    registers = dict.fromkeys(_SECURE_CONFIGURATION, 0)
    for group in (0x100, 0x200):
        registers.update({group + offset: 0 for offset in _CONTROL_GROUP})
    registers.update(_INFORMATION)
    channel = {**dict.fromkeys(_CHANNEL_ZERO, 0), **_CHANNEL_NON_ZERO}
    registers.update({_CHANNEL_0 + offset: value for offset, value in sorted(channel.items())})
    return {**registers, **_CHANNELS_1_AND_2}


UVO_DMAC = Block("uvo_dmac", _registers(), write=Write(_CHANNEL_0 + 0x10, 0x12345678, 0x12345678),
                 read_only=0xFC8)
