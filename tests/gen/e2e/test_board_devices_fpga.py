"""The FPGA system control block's counters on the whole board, read as a
guest driver does: the tick count advances 100 times a second of simulated
time whatever the clock that feeds the block (25 MHz on the board), the
slow count is a hundredth of it, and the
prescaled up-counter advances once per PRESCALE + 1 scaled units, 25 per
clock cycle."""

from guest_devices import PERIPHERAL_HZ, TICKS_PER_SECOND, Registers, base_of, each_type

FPGA = {"clk1hz": 0x10, "clk100hz": 0x14, "counter": 0x18, "prescale": 0x1C, "pscntr": 0x20}
TICKS_PER_SIMULATED_SECOND = 100
SCALED_UNITS_PER_CYCLE = 25
PRESCALE = 624_999  # one count per 25,000 cycles: 1000 a second


def cycles(since, until):
    return (until - since) * PERIPHERAL_HZ // TICKS_PER_SECOND


@each_type(0, 1, 2, 3)
def test_the_fpga_counters_advance_at_their_rates(guest):
    fpga = Registers(base_of(guest.platform_type, "fpga_sysctrl"), FPGA)
    guest.write32(fpga.clk100hz, 0)
    guest.write32(fpga.counter, 0)
    guest.write32(fpga.prescale, PRESCALE)
    started = guest.now()
    now = guest.wait_for(1.0)
    elapsed = cycles(started, now)

    ticks = guest.read32(fpga.clk100hz)
    assert abs(ticks - elapsed * TICKS_PER_SIMULATED_SECOND // PERIPHERAL_HZ) <= 1, (ticks, elapsed)
    # The slow count is taken from the tick count at each tick.
    assert guest.read32(fpga.clk1hz) == ticks // 100

    # The first scaled unit after the PRESCALE write counts; the reads
    # within one clock cycle add a unit each.
    counted = (PRESCALE + elapsed * SCALED_UNITS_PER_CYCLE) // (PRESCALE + 1)
    assert abs(guest.read32(fpga.counter) - counted) <= 1
    assert guest.read32(fpga.pscntr) <= PRESCALE
