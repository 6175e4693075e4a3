"""A debugger driving the board's devices as a guest driver would: cpu0's
memory views to program them, instance 1 to let simulated time pass, the
cores' interrupt resources to see their lines.

Simulated time runs far faster than the host polls it, so a wait ends at
some time at or after the one asked for; the scenarios read the time the
board stopped at (`now`) and reckon their expectations from it."""

import os

import pytest

from board_maps import register_blocks
from board_program import CPU0, BoardProgram, GuestMemory, settings
from progress import wait_within

CPU1 = CPU0[:-1] + "1"
TICKS_PER_SECOND = 10 ** 12
# The clock of the board's and the processor subsystem's peripherals.
PERIPHERAL_HZ = 25_000_000
HOST_TIMEOUT = 60


class Core:
    """One core's resources: IRQ_LEVELk holds the levels of lines 32k to
    32k+31, one bit each."""

    def __init__(self, client, name):
        found = [info["instId"] for info in client.list_instances(prefix=name) if info["instName"] == name]
        assert found, f"no instance {name}"
        self.client, self.inst_id = client, found[0]
        self.rsc_ids = {resource["name"]: resource["rscId"]
                        for resource in client.call(self.inst_id, "resource_getList")}

    def read(self, name):
        return self.client.call(self.inst_id, "resource_read", {"rscIds": [self.rsc_ids[name]]})["data"][0]

    def write(self, name, value):
        self.client.call(self.inst_id, "resource_write", {"rscIds": [self.rsc_ids[name]], "data": [value]})

    def has_line(self, line):
        return f"IRQ_LEVEL{line // 32}" in self.rsc_ids

    def level(self, line):
        return (self.read(f"IRQ_LEVEL{line // 32}") >> (line % 32)) & 1

    def nmi(self):
        """The level of the non-maskable interrupt (bit 0 of "NMI")."""
        return self.read("NMI") & 1


class Guest(GuestMemory):
    """The board at one platform type as a guest sees it, and the clock."""

    def __init__(self, program, platform_type, **more_settings):
        # The GPIO loop-back fixture acts only on what GPIO0 and GPIO1
        # output, which no scenario but the GPIO one writes.
        self.program = BoardProgram(program, *settings(**{"zrk_tqb2.platform_type": platform_type,
                                                           "zrk_tqb2.GPIO_test_enable": True, **more_settings}))
        self.platform_type = platform_type
        super().__init__(self.program.client("e2e.devices"))
        self.cores = (Core(self.client, CPU0), Core(self.client, CPU1))

    def stop_program(self):
        self.program.stop()

    # Time.
    def now(self):
        return self.client.call(1, "simulationTime_get")["ticks"]

    def wait_until(self, ticks):
        """Lets simulated time run to `ticks` or a little beyond; returns
        the time the board stopped at."""
        if self.now() < ticks:
            self.client.call(1, "simulationTime_run")
            try:
                wait_within(lambda: self.now() >= ticks, self.program.process.pid,
                            f"simulated time did not reach {ticks}", within=HOST_TIMEOUT, look_every=0.001)
            finally:
                self.client.call(1, "simulationTime_stop")
        return self.now()

    def wait_for(self, duration):
        """Lets at least `duration` seconds of simulated time pass."""
        return self.wait_until(self.now() + round(duration * TICKS_PER_SECOND))

    # Interrupts, as both cores see them.
    def line(self, number):
        """The line's level at cpu0 and at cpu1, at each that has the line:
        (1, 1) when asserted at both."""
        return tuple(core.level(number) for core in self.cores if core.has_line(number))

    def nmi(self):
        return tuple(core.nmi() for core in self.cores)


def base_of(platform_type, name):
    """The secure address of the register block `name` at the type."""
    return next(mapped.address for mapped in register_blocks(platform_type) if mapped.name == name)


class Registers:
    """A register block at its base address: attributes give the absolute
    address of each register named in `offsets`."""

    def __init__(self, base, offsets):
        for name, offset in offsets.items():
            setattr(self, name, base + offset)


@pytest.fixture(scope="session")
def started_guests():
    """The board at a platform type, started when a scenario first asks
    for it and shared by the session's scenarios, each of which programs
    what it uses and puts back what would trouble another (a board the
    watchdog has reset serves as well); all stopped at the end."""
    program = os.environ.get("ZRK_PROGRAM")
    if not program or not os.access(program, os.X_OK):
        pytest.fail("ZRK_PROGRAM does not name the built program")
    started = {}

    def guest(platform_type):
        if platform_type not in started:
            started[platform_type] = Guest(program, platform_type)
        return started[platform_type]
    yield guest
    for each in started.values():
        each.stop_program()


@pytest.fixture
def guest(request, started_guests):
    """The shared board at the platform type the test is parametrized with."""
    return started_guests(request.param)


def each_type(*types):
    """Parametrizes a scenario's `guest` by platform type."""
    return pytest.mark.parametrize("guest", types, indirect=True, ids=lambda t: f"type{t}")
