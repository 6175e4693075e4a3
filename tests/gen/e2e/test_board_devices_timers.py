"""The timers and the dual timer on the whole board, driven as a guest
driver does: counting at their clock, reload, periodic and one-shot counts,
prescale, and the interrupt on their line of both cores until cleared."""

from collections import namedtuple

from guest_devices import PERIPHERAL_HZ, TICKS_PER_SECOND, Registers, base_of, each_type

# The single timer's registers, and its control bits.
TIMER = {"control": 0x000, "value": 0x004, "reload": 0x008, "intclr": 0x00C}
ENABLE, INTERRUPT_ENABLE = 1 << 0, 1 << 3
# One timer of the dual timer at 0x00 (timer 1) or 0x20 (timer 2).
DUAL = {"load": 0x00, "value": 0x04, "control": 0x08, "intclr": 0x0C, "ris": 0x10, "mis": 0x14, "bgload": 0x18}
ONE_SHOT, SIZE_32, DIV_16, DIV_256 = 1 << 0, 1 << 1, 1 << 2, 2 << 2
DUAL_INTERRUPT_ENABLE, PERIODIC, DUAL_ENABLE = 1 << 5, 1 << 6, 1 << 7
S32K_HZ = 32_000

Timer = namedtuple("Timer", "name line hz")
# The single timers each platform type maps, with their interrupt line.
TIMERS = {0: (Timer("tqb2_timer0", 8, PERIPHERAL_HZ), Timer("tqb2_timer1", 9, PERIPHERAL_HZ)),
          1: (Timer("hlx200.timer0", 3, PERIPHERAL_HZ), Timer("hlx200.timer1", 4, PERIPHERAL_HZ),
              Timer("hlx200.s32k_timer", 2, S32K_HZ))}
DUAL_TIMER = {0: ("tqb2_qwell_dualtimer", 10), 1: ("hlx200.qwell_dualtimer", 5)}


def cycles(since, until, hz):
    """Whole cycles of a clock of hz between two simulated times."""
    return (until - since) * hz // TICKS_PER_SECOND


def assert_count(value, expected):
    """A count read between two clock edges may round to either."""
    assert abs(value - expected) <= 1, f"0x{value:08X}, expected about 0x{expected:08X}"


def timers_at(platform_type):
    return [(Registers(base_of(platform_type, timer.name), TIMER), timer) for timer in
            TIMERS[min(platform_type, 1)]]


@each_type(0, 1, 2, 3)
def test_a_timer_counts_at_its_clock_and_interrupts_both_cores_each_period(guest):
    for timer, spec in timers_at(guest.platform_type):
        # Counting from the largest reload, with no interrupt enabled: the
        # status rises only if a late stop let the count reach 0.
        guest.write32(timer.reload, 0xFFFFFFFF)
        guest.write32(timer.control, ENABLE)
        started = guest.now()
        elapsed = cycles(started, guest.wait_for(0.25), spec.hz)
        assert_count(guest.read32(timer.value), 0xFFFFFFFF - elapsed % 0xFFFFFFFF)
        assert guest.read32(timer.intclr) == int(elapsed >= 0xFFFFFFFF), spec.name
        assert guest.line(spec.line) == (0, 0), spec.name

        # A period of 1000 cycles: the count reloads and the line rises.
        period = 1000
        guest.write32(timer.reload, period)
        guest.write32(timer.control, ENABLE | INTERRUPT_ENABLE)
        started = guest.now()
        now = guest.wait_for(3 * period / spec.hz)
        assert_count(guest.read32(timer.value), period - cycles(started, now, spec.hz) % period)
        assert guest.read32(timer.intclr) == 1 and guest.line(spec.line) == (1, 1), spec.name

        guest.write32(timer.intclr, 1)
        assert guest.read32(timer.intclr) == 0 and guest.line(spec.line) == (0, 0), spec.name
        guest.wait_for(2 * period / spec.hz)
        assert guest.line(spec.line) == (1, 1), f"{spec.name}: no interrupt after the clear"

        # With the interrupt disabled the status rises alone.
        guest.write32(timer.control, ENABLE)
        guest.write32(timer.intclr, 1)
        guest.wait_for(2 * period / spec.hz)
        assert guest.read32(timer.intclr) == 1 and guest.line(spec.line) == (0, 0), spec.name
        guest.write32(timer.control, 0)
        guest.write32(timer.intclr, 1)
        assert guest.read32(timer.value) == period, f"{spec.name}: a stopped timer reads its reload"


@each_type(0, 1, 2, 3)
def test_the_dual_timer_prescales_counts_once_and_wraps_at_16_bits_on_one_line(guest):
    name, line = DUAL_TIMER[min(guest.platform_type, 1)]
    base = base_of(guest.platform_type, name)
    first, second = Registers(base, DUAL), Registers(base + 0x20, DUAL)

    # Timer 1 periodic, divided by 16, no interrupt; timer 2 once, divided by 256.
    guest.write32(first.load, 0xFFFFFFFF)
    guest.write32(first.control, DUAL_ENABLE | PERIODIC | SIZE_32 | DIV_16)
    once = 100
    guest.write32(second.load, once)
    guest.write32(second.control, DUAL_ENABLE | DUAL_INTERRUPT_ENABLE | SIZE_32 | DIV_256 | ONE_SHOT)
    started = guest.now()
    assert guest.read32(second.control) == 0xAB

    counted = cycles(started, guest.wait_for(0.01), PERIPHERAL_HZ) // 16
    assert_count(guest.read32(first.value), 0xFFFFFFFF - counted % 0xFFFFFFFF)
    # Only a stop late by most of an hour of simulated time lets timer 1 wrap.
    assert (guest.read32(first.ris), guest.read32(first.mis)) == (int(counted >= 0xFFFFFFFF), 0)
    # 100 counts of 256 cycles have passed: timer 2 stopped at 0.
    assert [guest.read32(second.value), guest.read32(second.ris), guest.read32(second.mis)] == [0, 1, 1]
    assert guest.line(line) == (1, 1)
    guest.wait_for(0.001)
    assert guest.read32(second.value) == 0, "a one-shot count went on"
    assert guest.read32(second.intclr) == 0xFF and guest.line(line) == (1, 1), "reading IntClr cleared"
    guest.write32(second.intclr, 0)
    assert guest.read32(second.ris) == 0 and guest.line(line) == (0, 0)

    # Timer 1 free-running with a 16-bit wrap: 1000 counts first, then 0xFFFF.
    guest.write32(first.load, 1000)
    guest.write32(first.control, DUAL_ENABLE | DUAL_INTERRUPT_ENABLE)
    started = guest.now()
    now = guest.wait_for(0.01)
    assert_count(guest.read32(first.value), 0xFFFF - (cycles(started, now, PERIPHERAL_HZ) - 1000) % 0xFFFF)
    assert guest.read32(first.mis) == 1 and guest.line(line) == (1, 1)
    # The background load is taken at the next reload only.
    value = guest.read32(first.value)
    guest.write32(first.bgload, 5)
    assert (guest.read32(first.load), guest.read32(first.value)) == (5, value)
    guest.write32(first.control, 0x20)
    guest.write32(first.intclr, 0)
    assert guest.line(line) == (0, 0)


@each_type(0)
def test_a_reload_of_zero_interrupts_once_when_time_runs_and_stops(guest):
    timer, spec = timers_at(guest.platform_type)[0]
    guest.write32(timer.reload, 0)
    guest.write32(timer.control, ENABLE | INTERRUPT_ENABLE)
    # The zero is reached at this very simulated time, but only as time runs.
    assert guest.read32(timer.intclr) == 0 and guest.line(spec.line) == (0, 0)
    guest.wait_for(0.001)
    assert guest.read32(timer.intclr) == 1 and guest.line(spec.line) == (1, 1)
    guest.write32(timer.intclr, 1)
    guest.wait_for(0.001)
    assert guest.read32(timer.intclr) == 0 and guest.line(spec.line) == (0, 0), "the count went on"
    assert guest.read32(timer.value) == 0
    guest.write32(timer.control, 0)
