"""The component reference (doc/library_components.html) as the end-to-end
tests read it: the machine-readable rows its tables carry as data
attributes."""

import functools
import os
from collections import namedtuple
from html.parser import HTMLParser

PAGE = os.path.join(os.path.dirname(__file__), "..", "..", "..", "doc", "library_components.html")

Instance = namedtuple("Instance", "kind bases clock_hz")
Register = namedtuple("Register", "offset name reset reset_from_type2 skip bytes bank by_instance")
PageField = namedtuple("PageField", "offset msb lsb access bank name")
Interrupt = namedtuple("Interrupt", "instance output input lines")
Nmi = namedtuple("Nmi", "instance output cores")


def _hex(found, key):
    value = found.get(key)
    return None if value is None else int(value, 16)


def _by_instance(found):
    """{instance path: value after reset} where the row gives each
    instance's value, else None."""
    text = found.get("data-reset-by-instance")
    if text is None:
        return None
    return {path: int(value, 16) for path, value in (entry.split("=") for entry in text.split())}


def _bank(found):
    bank = found.get("data-bank")
    return None if bank is None else int(bank)


class ReferencePage(HTMLParser):
    """The page's instances (path: Instance, bases by type, None where
    unmapped), registers and fields by kind (a register's value after reset
    at types 0-1 and from type 2, or, where instances differ, by_instance:
    {path: value}), interrupt rows (lines by type:
    "cpu0/cpu1", "-" unmapped) and non-maskable interrupt rows (cores by
    type: "NMI/-", "-" unmapped), the socket bridge's result codes and the
    touch screen's lines (name: (bit, level after reset))."""

    def __init__(self, text):
        super().__init__()
        self.instances, self.registers, self.fields, self.interrupts, self.nmi = {}, {}, {}, [], []
        self.socket_codes, self.touch_lines = [], {}
        self._kind = None
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        found = dict(attrs)
        kind = found.get("class")
        if tag == "table" and "registers" in (kind or ""):
            self._kind = found["data-kind"]
            self.registers[self._kind], self.fields[self._kind] = [], []
        elif tag != "tr":
            return
        elif kind == "instance":
            bases = [None if base == "-" else int(base, 16) for base in found["data-base"].split()]
            clocks = [int(hz) for hz in found["data-clock-hz"].split()]
            self.instances[found["data-instance"]] = Instance(found["data-kind"], bases, clocks)
        elif kind == "register":
            self.registers[self._kind].append(
                Register(int(found["data-offset"], 16), found["data-name"], _hex(found, "data-reset"),
                         _hex(found, "data-reset-from-type2"), found["data-skip"], int(found.get("data-bytes", 4)),
                         _bank(found), _by_instance(found)))
        elif kind == "field":
            self.fields[self._kind].append(PageField(int(found["data-offset"], 16), int(found["data-msb"]),
                                                     int(found["data-lsb"]), found["data-access"], _bank(found),
                                                     found["data-name"]))
        elif kind == "interrupt":
            self.interrupts.append(Interrupt(found["data-instance"], found["data-output"], found["data-input"],
                                             found["data-lines"].split()))
        elif kind == "nmi":
            self.nmi.append(Nmi(found["data-instance"], found["data-output"], found["data-nmi"].split()))
        elif kind == "socket-code":
            self.socket_codes.append(int(found["data-code"]))
        elif kind == "touch-line":
            self.touch_lines[found["data-name"]] = (int(found["data-bit"]), int(found["data-reset"]))


@functools.lru_cache(maxsize=None)
def read_page(path=PAGE):
    """The page, parsed once per test process (parsing it takes seconds on
    a busy machine, and scenarios read it at every step): not to be
    changed."""
    with open(path, encoding="utf-8") as page_file:
        return ReferencePage(page_file.read())
