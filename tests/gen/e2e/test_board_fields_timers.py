"""The fields of the timers, the dual timer, the four-timer block, the UART,
the GPIO blocks and the watchdogs on the board, through cpu0 at each
platform type where a block is mapped: every field written with ones and
with zeros and read back as its description says. Fields whose write would
disturb the board are checked by a short scenario instead: the UART's DATA
(it would send a character) and BAUDDIV (0 stops the UART), the dual
timers' IntClr (it reads 0xFF), GPIO0's and GPIO1's DATA and DATAOUT (the
loop-back fixture turns their outputs into resets and the NMI), the masked
windows, and the watchdog's lock."""

from board_maps import PLATFORM_TYPES, register_blocks
from field_checks import field_faults
from fields_timers import FIELDS
from guest_devices import base_of, each_type

# The kinds' anchors by component type.
KINDS = {"QWELL_Timer": "timer", "QWELL_DualTimer": "dual_timer", "TAVI_DualTimer": "four_timer",
         "QWELL_UART": "uart", "QWELL_GPIO": "gpio", "QWELL_Watchdog": "watchdog"}
# The fields each kind leaves to a scenario, by offset.
CHECKED_OTHERWISE = {
    "dual_timer": {field.offset for field in FIELDS["dual_timer"] if field.name == "INTCLR"},
    "four_timer": {field.offset for field in FIELDS["four_timer"] if field.name == "INTCLR"},
    "uart": {0x000, 0x010},
    "gpio": {0x400, 0x800},
    "watchdog": {0xC00},
}
GPIO_LOOPED_BACK = ("GPIO0", "GPIO1")
GPIO_OUTPUTS = {0x000, 0x004}
UNLOCK_KEY = 0x5A7C0DE5  # the watchdog's unlock key unless its parameter says otherwise
WATCHDOG = {"load": 0x000, "value": 0x004, "control": 0x008, "intclr": 0x00C, "lock": 0xC00}
# The single timer's control.
TIMER_CONTROL = 0x000
# A dual timer's control bits.
ENABLE, PERIODIC, INTERRUPT_ENABLE = 1 << 7, 1 << 6, 1 << 5
CONTROL_AFTER_RESET = 0x20
# The four-timer block's first line, at type 3 (irq_out[n] drives line 80 + n).
FOUR_TIMER_FIRST_LINE = 80


def blocks_of(platform_type, *kinds):
    """(kind, instance name, base) of each mapped block of the kinds."""
    return [(KINDS[mapped.block.kind], mapped.name, mapped.address) for mapped in register_blocks(platform_type)
            if KINDS.get(mapped.block.kind) in kinds]


# Write-1-to-clear fields nothing on the board sets, so their clearing
# cannot be seen: the UART's receive flags wait for a character from its
# terminal, and no input value ever reaches a GPIO block.
NEVER_SET = {"uart": {"RXOVR", "RXOVRINT", "RXINT"}, "gpio": {"PENDING"}}
# UART registers and bits.
UART_DATA, UART_STATE, UART_CTRL = 0x000, 0x004, 0x008
TXFULL = 1 << 0
TXEN, TXINTEN, TXOVRINTEN = 1 << 0, 1 << 2, 1 << 4


def fields_to_write(kind, name):
    skipped = set(CHECKED_OTHERWISE.get(kind, ()))
    if kind == "gpio" and name in GPIO_LOOPED_BACK:
        skipped |= GPIO_OUTPUTS
    return [field for field in FIELDS[kind]
            if field.offset not in skipped and field.name not in NEVER_SET.get(kind, ())]


def _timer_reaches_zero(guest, base):
    """A single timer's count reaches zero once: its raw interrupt is set."""
    reload = guest.read32(base + 0x008)
    guest.write32(base + 0x008, 10)
    guest.write32(base + TIMER_CONTROL, 1)  # ENABLE, INTEN clear: the line stays low
    guest.wait_for(1e-3)
    guest.write32(base + TIMER_CONTROL, 0)
    guest.write32(base + 0x008, reload)


def _uart_sends(guest, base, control, characters):
    """Writes the characters with CTRL `control` (the UART idle: they wait
    in the holding byte), then lets the held one leave with TXEN."""
    before = guest.read32(base + UART_CTRL)
    guest.write32(base + UART_CTRL, control)
    for character in characters:
        guest.write32(base + UART_DATA, character)
    guest.write32(base + UART_CTRL, control | TXEN)
    while guest.read32(base + UART_STATE) & TXFULL:
        guest.wait_for(1e-4)
    guest.write32(base + UART_CTRL, before)


def _uart_overrun(guest, base):
    """A second character before the first left: TXOVR, and TXOVRINT."""
    _uart_sends(guest, base, TXOVRINTEN, b"..")


def _uart_sent(guest, base):
    """A character left with TXINTEN: TXINT."""
    _uart_sends(guest, base, TXINTEN, b".")


# What sets each write-1-to-clear field first, by kind.
SET_FIRST = {
    "timer": {"INT": _timer_reaches_zero},
    "uart": {"TXOVR": _uart_overrun, "TXOVRINT": _uart_overrun, "TXINT": _uart_sent},
}


def faults_of(guest, kind, name, base, fields):
    return [f"{name}: {fault}" for fault in field_faults(guest, base, fields, set_first=SET_FIRST.get(kind))]


@each_type(*PLATFORM_TYPES)
def test_the_counters_fields_read_back_as_their_access_says(guest):
    faults = []
    for kind, name, base in blocks_of(guest.platform_type, "timer", "dual_timer", "four_timer"):
        if kind == "timer":
            # Stopped, TimerValue reads TimerReload, which its write sets, so
            # writing TimerValue back restores TimerReload.
            guest.write32(base + TIMER_CONTROL, 0)
        faults += faults_of(guest, kind, name, base, fields_to_write(kind, name))
    assert not faults, "\n".join(faults)


@each_type(*PLATFORM_TYPES)
def test_the_uart_and_gpio_fields_read_back_as_their_access_says(guest):
    faults = []
    for kind, name, base in blocks_of(guest.platform_type, "uart", "gpio"):
        faults += faults_of(guest, kind, name, base, fields_to_write(kind, name))
    assert not faults, "\n".join(faults)


@each_type(*PLATFORM_TYPES)
def test_the_watchdog_fields_read_back_as_their_access_says(guest):
    """Register by register, each followed by a write of INT_CLR: a LOAD of 0
    and ITEN set the raw interrupt, which must not meet INTEN."""
    faults = []
    for _, name, base in blocks_of(guest.platform_type, "watchdog"):
        guest.write32(base + WATCHDOG["lock"], UNLOCK_KEY)
        load = guest.read32(base + WATCHDOG["load"])
        fields = fields_to_write("watchdog", name)
        for offset in sorted({field.offset for field in fields}):
            faults += [f"{name}: {fault}" for fault in
                       field_faults(guest, base, [field for field in fields if field.offset == offset])]
            guest.write32(base + WATCHDOG["intclr"], 0)
        guest.write32(base + WATCHDOG["load"], load)  # counting again, as after reset
    assert not faults, "\n".join(faults)


def _fire_once(guest, base, at, control):
    """Timer `at` of the dual timer at base, loaded with 0 and enabled
    periodic with `control`: it reaches zero once, at once, and stops."""
    guest.write32(base + at + 0x00, 0)
    guest.write32(base + at + 0x08, ENABLE | PERIODIC | control)
    guest.wait_for(1e-6)


@each_type(*PLATFORM_TYPES)
def test_a_write_of_intclr_whatever_its_value_clears_the_dual_timers_interrupt(guest):
    for _, name, base in blocks_of(guest.platform_type, "dual_timer"):
        for at in (0x00, 0x20):
            assert guest.read32(base + at + 0x0C) == 0xFF, f"{name} timer at 0x{at:02X}: IntClr"
            _fire_once(guest, base, at, 0)
            assert (guest.read32(base + at + 0x10), guest.read32(base + at + 0x14)) == (1, 0)
            guest.write32(base + at + 0x0C, 0)
            assert guest.read32(base + at + 0x10) == 0, f"{name} timer at 0x{at:02X}: RIS after IntClr"
            guest.write32(base + at + 0x08, CONTROL_AFTER_RESET)


@each_type(3)
def test_each_four_timer_line_is_lowered_by_its_intclr_in_the_window(guest):
    """irq_out[n] is dual timer n/2's timer n%2 + 1; dual timer 3's second
    timer is lowered through 0x0EC, the last of its registers the window
    reaches."""
    base = base_of(3, "tavi_dualtimer")
    for n in range(8):
        at, line = 0x40 * (n // 2) + 0x20 * (n % 2), FOUR_TIMER_FIRST_LINE + n
        _fire_once(guest, base, at, INTERRUPT_ENABLE)
        assert guest.cores[0].level(line) == 1, f"irq_out{n}: line {line} not raised"
        guest.write32(base + at + 0x0C, 0)
        assert guest.cores[0].level(line) == 0, f"irq_out{n}: line {line} not lowered"
        guest.write32(base + at + 0x08, CONTROL_AFTER_RESET)


@each_type(*PLATFORM_TYPES)
def test_the_uart_baud_divisor_keeps_its_20_bits(guest):
    for _, name, base in blocks_of(guest.platform_type, "uart"):
        guest.write32(base + 0x010, 0x123456)
        assert guest.read32(base + 0x010) == 0x23456, name
        guest.write32(base + 0x010, 16)


@each_type(*PLATFORM_TYPES)
def test_the_gpio_masked_windows_read_data_and_write_dataout(guest):
    """With pins 7:0 outputs, the low window shows DATA's bits and a write
    through it changes only the selected bits of DATAOUT; the high window,
    over input pins nothing drives, reads 0 and writes pins 15:8."""
    for _, name, base in blocks_of(guest.platform_type, "gpio"):
        if name in GPIO_LOOPED_BACK:
            continue
        guest.write32(base + 0x010, 0x00FF)  # OUTENSET
        guest.write32(base + 0x000, 0x00A5)  # DATA and DATAOUT
        assert guest.read32(base + 0x7FC) == 0xA5, name
        guest.write32(base + 0x43C, 0)  # pins 3:0
        assert (guest.read32(base + 0x004), guest.read32(base + 0x43C)) == (0xA0, 0x05), name
        assert guest.read32(base + 0xBFC) == 0, name
        guest.write32(base + 0xBFC, 0x5A00)
        assert guest.read32(base + 0x004) == 0x5AA0, name
        guest.write32(base + 0x000, 0)
        guest.write32(base + 0x014, 0xFFFFFFFF)  # OUTENCLR


@each_type(*PLATFORM_TYPES)
def test_the_watchdog_unlocks_only_for_its_whole_key(guest):
    for _, name, base in blocks_of(guest.platform_type, "watchdog"):
        lock, load = base + WATCHDOG["lock"], base + WATCHDOG["load"]
        before = guest.read32(load)
        for wrong in (0, UNLOCK_KEY ^ 1, UNLOCK_KEY ^ 0x80000000):
            guest.write32(lock, UNLOCK_KEY)
            guest.write32(lock, wrong)
            assert guest.read32(lock) == 1, f"{name}: 0x{wrong:08X} left it unlocked"
            guest.write32(load, before ^ 1)
            assert guest.read32(load) == before, f"{name}: locked, LOAD took a write"
        guest.write32(lock, UNLOCK_KEY)
        assert guest.read32(lock) == 0, name


@each_type(*PLATFORM_TYPES)
def test_the_watchdog_counts_with_control_0_and_intclr_restarts_only_with_inten(guest):
    for _, name, base in blocks_of(guest.platform_type, "watchdog"):
        wdog = {key: base + offset for key, offset in WATCHDOG.items()}
        guest.write32(wdog["lock"], UNLOCK_KEY)
        guest.write32(wdog["control"], 0)
        guest.write32(wdog["load"], 0xFFFFFFFF)
        guest.wait_for(1e-3)
        assert 0 < guest.read32(wdog["value"]) < 0xFFFFFFFF, f"{name}: not counting with CONTROL 0"
        guest.write32(wdog["control"], 0)
        assert guest.read32(wdog["value"]) == 0, f"{name}: writing INTEN 0 did not stop the count"
        guest.write32(wdog["intclr"], 0)
        assert guest.read32(wdog["value"]) == 0, f"{name}: INT_CLR restarted the count without INTEN"
        guest.write32(wdog["control"], 1)
        assert guest.read32(wdog["value"]) == 0xFFFFFFFF, f"{name}: setting INTEN did not restart the count"
        guest.wait_for(1e-3)
        guest.write32(wdog["intclr"], 0)
        assert guest.read32(wdog["value"]) == 0xFFFFFFFF, f"{name}: INT_CLR with INTEN did not restart the count"
        guest.write32(wdog["control"], 0)
        guest.write32(wdog["load"], 0xFFFFFFFF)  # counting, as after reset
