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


def _label(field):
    return field.name or f"bits {field.msb}:{field.lsb}"


def _writes(field, before):
    """The patterns written over the field, each with what it must read
    after it. A write-1-to-clear field is written over its set bits, zeros
    first; a write-1-to-set field from 0, zeros, then ones, then zeros."""
    if field.access == RW:
        return [(field.mask, field.mask), (0, 0)]
    if field.access == RO:
        return [(field.mask, before), (0, before)]
    if field.access == W1C:
        return [(0, before), (field.mask, 0)]
    if field.access == W1S:
        return [(0, 0), (field.mask, field.mask), (0, field.mask)]
    return [(field.mask, 0), (0, 0)]  # write-only and reserved: read 0


def _unchecked(field, before, was_set):
    """Why the field's access cannot be seen from `before`, or None."""
    if field.access == W1C and not before:
        return ("still reads 0 after it was set" if was_set else "reads 0 and nothing sets it first") + \
            ": its clearing cannot be seen"
    if field.access == W1S and before:
        return f"reads 0x{before:X} before it is written: its setting cannot be seen"
    return None


def field_faults(memory, base, fields, byte_width=4, set_first=None):
    """Writes each field with the patterns its access calls for, the rest of
    its register as it read, and returns one line for each field that did
    not read back as its access says; the register is written back as it
    read (which does not undo a write-1-to-set field: its clear register
    does). A write-1-to-clear field that reads 0 is first set by
    `set_first[label](memory, base)` (label: its name, or "bits msb:lsb");
    one that still reads 0 is a fault, as is a write-1-to-set field that is
    already set. `memory` is a GuestMemory (read/write with byte_width)."""
    set_first = set_first or {}
    faults = []
    for field in fields:
        address = base + field.offset
        name = _label(field)
        was_set = field.access == W1C and name in set_first and \
            not memory.read(address, byte_width=byte_width)[0] & field.mask
        if was_set:
            set_first[name](memory, base)
        before = memory.read(address, byte_width=byte_width)[0]
        why = _unchecked(field, before & field.mask, was_set)
        if why:
            faults.append(f"0x{address:08X} {name} ({field.access}) {why}")
            continue
        for pattern, expect in _writes(field, before & field.mask):
            memory.write(address, [(before & ~field.mask) | pattern], byte_width=byte_width)
            read = memory.read(address, byte_width=byte_width)[0] & field.mask
            if read != expect:
                faults.append(f"0x{address:08X} {name} ({field.access}) written 0x{pattern:X}: "
                              f"read 0x{read:X}, expected 0x{expect:X}")
        memory.write(address, [before], byte_width=byte_width)
    return faults
