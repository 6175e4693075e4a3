"""The component reference's field rows by name, for scenarios that
program a block from nothing but the page: where each field of a kind's
registers lies, an instance's base address at each type and the cpu0 line
of each of its interrupt outputs at type 0."""

from reference_page import read_page


class PageFields:
    """The component reference's rows of one kind: each register's offset
    and each field's bits by register and field name, the base addresses of
    an instance (None where unmapped) and the cpu0 line of each of its
    interrupt outputs at type 0."""

    def __init__(self, kind, instance=None):
        page = read_page()
        self.offsets = {register.name: register.offset for register in page.registers[kind]}
        names = {offset: name for name, offset in self.offsets.items()}
        self.bits = {(names[field.offset], field.name): (field.msb, field.lsb) for field in page.fields[kind]}
        if instance is not None:
            self.bases = page.instances[instance].bases
            self.lines = {row.output: int(row.lines[0].split("/")[0]) for row in page.interrupts
                          if row.instance == instance and row.lines[0][0].isdigit()}

    def address(self, register, platform_type=0):
        return self.bases[platform_type] + self.offsets[register]

    def word(self, register, **values):
        """The register's word with each named field set to its value."""
        word = 0
        for name, value in values.items():
            msb, lsb = self.bits[register, name]
            assert value < 1 << (msb - lsb + 1), f"{name} does not hold {value}"
            word |= value << lsb
        return word

    def mask(self, register, name):
        msb, lsb = self.bits[register, name]
        return ((1 << (msb - lsb + 1)) - 1) << lsb
