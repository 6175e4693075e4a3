"""What a register block of the board shows a debugger: the values its
registers hold after reset, one register written with a pattern, one
read-only register. The values are written down from the blocks'
descriptions, never taken from the program's own tables."""

from dataclasses import dataclass

# The system's designer code: continuation code in bits 11:8, identity in 6:0.
DESIGNER = 0x5A7
COMPONENT_ID = {0xFF0: 0x0D, 0xFF4: 0xF0, 0xFF8: 0x05, 0xFFC: 0xB1}


def peripheral_id(part, revision, count_4k=0, pidr3=0):
    """The twelve identification registers at 0xFD0 to 0xFFC of a block
    with this part number, revision, PIDR3 and 4 KB count."""
    identity, continuation = DESIGNER & 0x7F, DESIGNER >> 8
    return {0xFD0: continuation | count_4k << 4, 0xFD4: 0, 0xFD8: 0, 0xFDC: 0,
            0xFE0: part & 0xFF, 0xFE4: (part >> 8) & 0xF | (identity & 0xF) << 4,
            0xFE8: identity >> 4 | 0x8 | revision << 4, 0xFEC: pidr3, **COMPONENT_ID}


def id_bytes(pidr4, pidr0, pidr1, pidr2, pidr3=0):
    """An identification block given byte by byte (PIDR5 to PIDR7 read 0)."""
    return {0xFD0: pidr4, 0xFD4: 0, 0xFD8: 0, 0xFDC: 0, 0xFE0: pidr0, 0xFE4: pidr1, 0xFE8: pidr2,
            0xFEC: pidr3, **COMPONENT_ID}


@dataclass(frozen=True)
class Write:
    """A 4-byte write of value at offset, after which the register at
    read_at (offset when None) reads expect."""
    offset: int
    value: int
    expect: int
    read_at: int = None

    @property
    def check_at(self):
        return self.offset if self.read_at is None else self.read_at


@dataclass(frozen=True)
class Block:
    """reset: offset to value after reset; write: a register that keeps
    what is written (as its description says); read_only: the offset of a
    register that ignores writes, the write still succeeding."""
    kind: str
    reset: dict
    write: Write = None
    read_only: int = None
