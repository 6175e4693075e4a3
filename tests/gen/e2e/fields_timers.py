"""The fields of the timer, the dual timer, the four-timer block, the UART,
the GPIO block and the watchdog, transcribed from their descriptions:
offset, bits, access and name of every field a guest can program."""

from field_checks import RO, RW, RZ, W1C, W1S, WO, Field

TIMER = [
    Field(0x000, 31, 4, RZ), Field(0x000, 3, 3, RW, "INTEN"), Field(0x000, 2, 1, RZ),
    Field(0x000, 0, 0, RW, "ENABLE"),
    Field(0x004, 31, 0, RW, "VALUE"),
    Field(0x008, 31, 0, RW, "RELOAD"),
    Field(0x00C, 31, 1, RZ), Field(0x00C, 0, 0, W1C, "INT"),
]


def _one_timer(at):
    """One timer of a dual timer: Load, Value, Control, IntClr (any write
    clears; reads 0xFF), RIS, MIS, BGLoad."""
    return [
        Field(at + 0x00, 31, 0, RW, "LOAD"),
        Field(at + 0x04, 31, 0, RO, "VALUE"),
        Field(at + 0x08, 31, 8, RZ), Field(at + 0x08, 7, 7, RW, "ENABLE"), Field(at + 0x08, 6, 6, RW, "PERIODIC"),
        Field(at + 0x08, 5, 5, RW, "INTEN"), Field(at + 0x08, 4, 4, RZ), Field(at + 0x08, 3, 2, RW, "PRESCALE"),
        Field(at + 0x08, 1, 1, RW, "SIZE"), Field(at + 0x08, 0, 0, RW, "ONESHOT"),
        Field(at + 0x0C, 31, 8, RZ), Field(at + 0x0C, 7, 0, RW, "INTCLR"),
        Field(at + 0x10, 31, 1, RZ), Field(at + 0x10, 0, 0, RO, "RIS"),
        Field(at + 0x14, 31, 1, RZ), Field(at + 0x14, 0, 0, RO, "MIS"),
        Field(at + 0x18, 31, 0, RW, "BGLOAD"),
    ]


DUAL_TIMER = _one_timer(0x00) + _one_timer(0x20)

# Dual timers 0 to 2 at 0x00, 0x40 and 0x80 with all their registers; dual
# timer 3 at 0xC0 up to its 0x2F only; 0x0F0 and up are dual timer 0's
# offsets, which it leaves unassigned up to its identification.
FOUR_TIMER = [Field(0x40 * k + field.offset, field.msb, field.lsb, field.access, field.name)
              for k, end in ((0, 0x40), (1, 0x40), (2, 0x40), (3, 0x30))
              for field in DUAL_TIMER if field.offset < end] + [Field(0x0F0, 31, 0, RZ)]

UART = [
    Field(0x000, 31, 8, RZ), Field(0x000, 7, 0, RW, "DATA"),
    Field(0x004, 31, 4, RZ), Field(0x004, 3, 3, W1C, "RXOVR"), Field(0x004, 2, 2, W1C, "TXOVR"),
    Field(0x004, 1, 1, RO, "RXFULL"), Field(0x004, 0, 0, RO, "TXFULL"),
    Field(0x008, 31, 8, RZ), Field(0x008, 7, 7, RW), Field(0x008, 6, 6, RZ),
    Field(0x008, 5, 5, RW, "RXOVRINTEN"), Field(0x008, 4, 4, RW, "TXOVRINTEN"), Field(0x008, 3, 3, RW, "RXINTEN"),
    Field(0x008, 2, 2, RW, "TXINTEN"), Field(0x008, 1, 1, RW, "RXEN"), Field(0x008, 0, 0, RW, "TXEN"),
    Field(0x00C, 31, 4, RZ), Field(0x00C, 3, 3, W1C, "RXOVRINT"), Field(0x00C, 2, 2, W1C, "TXOVRINT"),
    Field(0x00C, 1, 1, W1C, "RXINT"), Field(0x00C, 0, 0, W1C, "TXINT"),
    Field(0x010, 31, 20, RZ), Field(0x010, 19, 0, RW, "BAUDDIV"),
]

# Each pair: the set register, then the clear register 4 above it.
_GPIO_PAIRS = ((0x010, "OUTEN"), (0x018, "ALTFUNC"), (0x020, "INTEN"), (0x028, "INTTYPE"), (0x030, "INTPOL"))

GPIO = [
    Field(0x000, 31, 0, RW, "DATA"),
    Field(0x004, 31, 0, RW, "DATAOUT"),
    *(field for offset, name in _GPIO_PAIRS
      for field in (Field(offset, 31, 0, W1S, name), Field(offset + 4, 31, 0, W1C, name))),
    Field(0x038, 31, 16, RZ), Field(0x038, 15, 0, W1C, "PENDING"),
    Field(0x400, 31, 8, RZ), Field(0x400, 7, 0, RW, "PINS"),
    Field(0x800, 31, 16, RZ), Field(0x800, 15, 8, RW, "PINS"), Field(0x800, 7, 0, RZ),
]

WATCHDOG = [
    Field(0x000, 31, 0, RW, "LOAD"),
    Field(0x004, 31, 0, RO, "VALUE"),
    Field(0x008, 31, 2, RZ), Field(0x008, 1, 1, RW, "RESEN"), Field(0x008, 0, 0, RW, "INTEN"),
    Field(0x00C, 31, 0, WO, "INTCLR"),
    Field(0x010, 31, 1, RZ), Field(0x010, 0, 0, RO, "RIS"),
    Field(0x014, 31, 1, RZ), Field(0x014, 0, 0, RO, "MIS"),
    Field(0xC00, 31, 1, WO, "KEY"), Field(0xC00, 0, 0, RO, "LOCKED"),
    Field(0xF00, 31, 1, RZ), Field(0xF00, 0, 0, RW, "ITEN"),
    Field(0xF04, 31, 2, RZ), Field(0xF04, 1, 1, WO, "ITOP_RESEN"), Field(0xF04, 0, 0, WO, "ITOP_INTEN"),
]

FIELDS = {
    "timer": TIMER,
    "dual_timer": DUAL_TIMER,
    "four_timer": FOUR_TIMER,
    "uart": UART,
    "gpio": GPIO,
    "watchdog": WATCHDOG,
}
