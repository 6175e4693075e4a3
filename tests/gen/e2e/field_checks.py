"""A register's fields written through cpu0 with ones and with zeros and read
back as each field's access says. The fields a test passes are transcribed
from the blocks' descriptions, never taken from the program's tables or its
reference page."""

from dataclasses import dataclass

# Field access, as the reference page names it.
RW = "read-write"  # reads back what was written
RO = "read-only"  # a write leaves it
W1C = "write-1-to-clear"  # writing 1 clears it, writing 0 leaves it
W1S = "write-1-to-set"  # writing 1 sets it, writing 0 leaves it
WO = "write-only"  # reads 0
RZ = "reads 0"  # reads 0, writes ignored


@dataclass(frozen=True)
class Field:
    """Bits msb..lsb of the register at offset."""
    offset: int
    msb: int
    lsb: int
    access: str
    name: str = ""

    @property
    def mask(self):
        return ((1 << (self.msb - self.lsb + 1)) - 1) << self.lsb


def _expected(field, before, pattern, after_ones):
    """What the field reads after `pattern` was written over it."""
    if field.access == RW:
        return pattern
    if field.access == RO:
        return before
    if field.access == W1C:
        return 0 if pattern else after_ones
    if field.access == W1S:
        return field.mask if pattern else after_ones
    return 0  # write-only, reads 0


def field_faults(memory, base, fields, byte_width=4):
    """Writes each field with ones and then zeros, the rest of its register
    as it read, and returns one line for each field that did not read back
    as its access says; the register is written back as it read (which
    does not undo a write-1-to-set field: its clear register does). `memory`
    is a GuestMemory (read/write with byte_width)."""
    faults = []
    for field in fields:
        address = base + field.offset
        before = memory.read(address, byte_width=byte_width)[0]
        after_ones = None
        for pattern in (field.mask, 0):
            memory.write(address, [(before & ~field.mask) | pattern], byte_width=byte_width)
            read = memory.read(address, byte_width=byte_width)[0] & field.mask
            expect = _expected(field, before & field.mask, pattern, after_ones)
            if after_ones is None:
                after_ones = read
            if read != expect:
                name = field.name or f"bits {field.msb}:{field.lsb}"
                faults.append(f"0x{address:08X} {name} ({field.access}) written 0x{pattern:X}: "
                              f"read 0x{read:X}, expected 0x{expect:X}")
        memory.write(address, [before], byte_width=byte_width)
    return faults
