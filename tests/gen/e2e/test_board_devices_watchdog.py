"""The watchdog on the whole board, driven as a guest driver does: locked
and unlocked, loaded, its interrupt on the first time-out, cleared, and
the reset its second time-out requests, with what the board's wiring makes
of that reset: the board's power-on reset of every device and of both
cores, at type 0 straight from the board's watchdog, at the subsystem's
types from the non-secure watchdog through the system control block once
its reset mask lets the request through."""

from guest_devices import PERIPHERAL_HZ, TICKS_PER_SECOND, Registers, base_of, each_type

WATCHDOG = {"load": 0x000, "value": 0x004, "control": 0x008, "intclr": 0x00C, "ris": 0x010, "mis": 0x014,
            "lock": 0xC00}
INTERRUPT_ENABLE, RESET_ENABLE = 1 << 0, 1 << 1
UNLOCK_KEY = 0x5A7C0DE5  # the board's default unlock key, as the README gives it
# The processor subsystem's system control block.
SYSTEM_CONTROL = {"reset_syndrome": 0x100, "reset_mask": 0x104}
NON_SECURE_WATCHDOG_REQUEST = 1 << 1
POWER_ON_SYNDROME = 1 << 0
# The line of the non-secure watchdog's interrupt at the subsystem's types.
INTERRUPT_LINE = 1
# The link register of a core after its reset.
LINK_AFTER_RESET = 0xFFFFFFFF
MARK = 0x1234
# Seconds of simulated time between time-outs. A stop requested from outside
# lands late, by more than a period on a loaded host, so no check below
# depends on where it lands: the interrupt is seen with the reset disabled,
# the reset is enabled only once the interrupt is cleared, and the board is
# read long after the reset, which nothing undoes.
PERIOD = 10


def unlocked_watchdog(guest, name):
    """The watchdog, shown to ignore writes while locked, then unlocked,
    loaded with PERIOD and counting with its interrupt enabled; returns it
    with the time its count started."""
    watchdog = Registers(base_of(guest.platform_type, name), WATCHDOG)
    guest.write32(watchdog.lock, 0)
    assert guest.read32(watchdog.lock) == 1
    guest.write32(watchdog.load, 1000)
    assert guest.read32(watchdog.load) == 0xFFFFFFFF, "a locked watchdog took its load value"
    guest.write32(watchdog.lock, UNLOCK_KEY)
    assert guest.read32(watchdog.lock) == 0
    guest.write32(watchdog.load, PERIOD * PERIPHERAL_HZ)
    guest.write32(watchdog.control, INTERRUPT_ENABLE)
    return watchdog, guest.now()


def first_time_out(guest, watchdog, started, interrupt):
    """Waits past the first time-out: the interrupt is raised and the count
    starts again from the load value at each time-out; the guest clears the
    interrupt."""
    now = guest.wait_until(started + (PERIOD + 1) * TICKS_PER_SECOND)
    assert (guest.read32(watchdog.ris), guest.read32(watchdog.mis)) == (1, 1)
    assert interrupt() == (1, 1)
    load = PERIOD * PERIPHERAL_HZ
    elapsed = (now - started) * PERIPHERAL_HZ // TICKS_PER_SECOND
    assert abs(guest.read32(watchdog.value) - (load - elapsed % load)) <= 1
    guest.write32(watchdog.intclr, 0)
    assert (guest.read32(watchdog.ris), interrupt()) == (0, (0, 0))


def interrupt_of(guest):
    """The watchdog's interrupt as both cores see it: the non-maskable
    interrupt at type 0, a line at the subsystem's types."""
    return guest.nmi if guest.platform_type == 0 else lambda: guest.line(INTERRUPT_LINE)


@each_type(0, 1, 2, 3)
def test_the_watchdog_interrupts_then_resets_the_whole_board(guest):
    subsystem = guest.platform_type > 0
    name, timer = ("hlx200.nonsecure_watchdog", "hlx200.timer1") if subsystem else ("qwell_watchdog", "tqb2_timer1")
    reload = base_of(guest.platform_type, timer) + 0x8
    guest.write32(reload, MARK)
    guest.cores[0].write("R14", MARK)
    if subsystem:
        control = Registers(base_of(guest.platform_type, "hlx200.tarnss_systemcontrol"), SYSTEM_CONTROL)
        guest.write32(control.reset_mask, NON_SECURE_WATCHDOG_REQUEST)
    interrupt = interrupt_of(guest)
    watchdog, started = unlocked_watchdog(guest, name)
    first_time_out(guest, watchdog, started, interrupt)

    # With the reset enabled, the interrupt raised at the next time-out and
    # not cleared makes the one after it reset the board.
    guest.write32(watchdog.control, INTERRUPT_ENABLE | RESET_ENABLE)
    assert (guest.read32(reload), guest.cores[0].read("R14")) == (MARK, MARK)
    guest.wait_for(2 * PERIOD + 1)
    assert [guest.read32(watchdog.load), guest.read32(watchdog.control), guest.read32(watchdog.ris)] == \
        [0xFFFFFFFF, 0, 0]
    assert interrupt() == (0, 0)
    assert guest.read32(reload) == 0, "the board's devices were not reset"
    assert guest.cores[0].read("R14") == LINK_AFTER_RESET, "cpu0 was not reset"
    if subsystem:
        # The system control block passed the request on as a power-on
        # reset, which reached the board's own reset input and so reset
        # the subsystem with the board.
        assert [guest.read32(control.reset_syndrome), guest.read32(control.reset_mask)] == [POWER_ON_SYNDROME, 0]
    else:
        # The system control block noted the request, then was reset with the board.
        assert guest.read32(base_of(0, "qwell_sysctrl") + 0x010) == 0
