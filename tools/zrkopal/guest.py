"""For a script that plays the board's guest: cpu0's "Secure" memory for the
devices' registers and the RAMs, instance 1 to let simulated time pass, and
the cores' resources for their interrupt lines and non-maskable interrupt.

    with OpalClient("127.0.0.1", 7100) as client:
        client.register("my.script")
        board = Guest(client)
        board.write32(0x50000008, 25_000)
        board.run_for(0.002)
        print(board.line(8))
"""

import time

from .errors import OpalError
from .wordjson import U64Array

BOARD = "component.ZRK_TQB2_Tessel_Z44_UVO"
CORES = (f"{BOARD}.cpu0", f"{BOARD}.cpu1")
SIMULATION_TIME = 1
TICKS_PER_SECOND = 10 ** 12
# The clock of both cores, in which cpu0 counts the steps of run_for.
CORE_CLOCK_HZ = 25_000_000
TICKS_PER_CYCLE = TICKS_PER_SECOND // CORE_CLOCK_HZ
WORD_BYTES = 8
# How often run_for asks whether the board has stopped, and how long it
# waits for the time to move at all before it gives up (a board that never
# runs).
POLL_SECONDS = 0.002
STALL_SECONDS = 60.0


class Core:
    """One core's debug instance and its resources by name."""

    def __init__(self, client, name):
        self.client = client
        self.inst_id = client.resolve(name)
        self.resources = {resource["name"]: resource["rscId"]
                          for resource in client.call(self.inst_id, "resource_getList")}

    def read(self, name):
        return self.client.call(self.inst_id, "resource_read", {"rscIds": [self.resources[name]]})["data"][0]

    def level(self, line):
        """The line's level, or None where the core has no such line."""
        if line < 0:
            raise ValueError(f"no interrupt line {line}: lines are numbered from 0")
        bank = f"IRQ_LEVEL{line // 32}"
        if bank not in self.resources:
            return None
        return self.read(bank) >> line % 32 & 1


class MemoryAccessError(OpalError):
    """A read or write of which some element failed (a hole in the map, a
    block that refuses the access): `address` is the first element that
    failed and `code` its error; `failed` lists (address, code) of each.
    A read ends at its first failed element; a write that fails as a whole
    failed at every element."""

    def __init__(self, operation, failed, detail=""):
        self.address, code = failed[0]
        self.failed = failed
        super().__init__(code, f"{operation} failed at 0x{self.address:08X}{detail}")


class Memory:
    """A memory space of a core's debug instance: debug bus accesses that
    enter the board where the core's own accesses do. An access of which
    any element fails raises MemoryAccessError."""

    def __init__(self, client, inst_id, space):
        self.client, self.inst_id, self.space = client, inst_id, space

    def read(self, address, count=1, byte_width=4):
        """count elements of byte_width bytes from address."""
        result = self._call("memory_read", [address], {"spaceId": self.space, "address": address,
                                                       "byteWidth": byte_width, "count": count})
        return unpack_elements(result["data"], byte_width, count)

    def write(self, address, values, byte_width=4):
        elements = [address + index * byte_width for index in range(len(values))]
        self._call("memory_write", elements, {"spaceId": self.space, "address": address, "byteWidth": byte_width,
                                              "count": len(values),
                                              "data": U64Array(pack_elements(values, byte_width))})

    def _call(self, operation, failing, params):
        """The call's result; raises MemoryAccessError where it failed as a
        whole (at each address of failing) or reports elements that failed."""
        try:
            result = self.client.call(self.inst_id, operation, params)
        except OpalError as error:
            raise MemoryAccessError(operation, [(element, error.code) for element in failing],
                                    f" ({error.message})") from error
        failed = list(result.get("error", []))
        if failed:
            raise MemoryAccessError(operation, list(zip(failed[0::2], failed[1::2])))
        return result

    def read32(self, address):
        return self.read(address)[0]

    def write32(self, address, value):
        self.write(address, [value])

    def read_bytes(self, address, length):
        return bytes(self.read(address, length, byte_width=1))

    def write_bytes(self, address, data):
        self.write(address, list(data), byte_width=1)


class Guest(Memory):
    """The board as cpu0 sees it, through a registered client."""

    def __init__(self, client, space="Secure"):
        self.cores = tuple(Core(client, name) for name in CORES)
        spaces = {found["name"]: found["spaceId"]
                  for found in client.call(self.cores[0].inst_id, "memory_getMemorySpaces")}
        if space not in spaces:
            raise ValueError(f"cpu0 has no memory space {space!r}; it has {sorted(spaces)}")
        super().__init__(client, self.cores[0].inst_id, spaces[space])

    # Simulated time.
    def run_for(self, seconds):
        """Runs the board for `seconds` of simulated time from the request,
        rounded to whole cycles of the processor clock, and waits until it
        has stopped: cpu0 stops simulated time at that cycle, so the board
        stops within half a cycle (20 ns) of the time asked for, unless
        something else (a breakpoint, another debugger's count) stops it
        first. A board that is already running (another debugger ran it)
        is not run again: the time counts from the request all the same.
        Each debugger's count is its own, so another's never lengthens the
        run. Should the board run on past the time asked for (a debugger
        ran it again just as it stopped), run_for stops it itself. Returns
        the simulated time, in seconds, the board stopped at."""
        if seconds < 0:
            raise ValueError(f"cannot run for {seconds} s: simulated time runs forward")
        cycles = round(seconds * CORE_CLOCK_HZ)
        if cycles == 0:
            return self._now()["ticks"] / TICKS_PER_SECOND
        cpu0 = self.cores[0].inst_id
        self.client.call(cpu0, "step_setup", {"steps": cycles, "unit": "cycle"})
        try:
            now = self._now()
            # The count began at or before this time.
            due = now["ticks"] + cycles * TICKS_PER_CYCLE
            if not now["running"]:
                if self.client.call(cpu0, "step_getRemainingSteps", {"unit": "cycle"}) == 0:
                    return now["ticks"] / TICKS_PER_SECOND  # it ran, and stopped at the count, meanwhile
                self.client.call(SIMULATION_TIME, "simulationTime_run")
            now = self._wait(lambda now: not now["running"] or now["ticks"] > due, "the board did not stop")
            if now["running"]:
                self.client.call(SIMULATION_TIME, "simulationTime_stop")
                now = self._wait(lambda now: not now["running"], "the board did not stop")
            return now["ticks"] / TICKS_PER_SECOND
        except BaseException:
            self.client.call(SIMULATION_TIME, "simulationTime_stop")
            raise
        finally:
            self.client.call(cpu0, "step_setup", {"steps": 0, "unit": "cycle"})

    def _now(self):
        return self.client.call(SIMULATION_TIME, "simulationTime_get")

    def _wait(self, condition, failure):
        """The first simulationTime_get that meets condition; fails once
        the time has not moved for STALL_SECONDS (of the client's clock)."""
        clock = self.client.clock
        last, moved = None, clock()
        while not condition(now := self._now()):
            if now["ticks"] != last:
                last, moved = now["ticks"], clock()
            elif clock() - moved > STALL_SECONDS:
                raise TimeoutError(failure)
            time.sleep(POLL_SECONDS)
        return now

    # Interrupts.
    def line(self, number):
        """The interrupt line's level at (cpu0, cpu1), None at a core that
        has no such line (cpu1 has lines 0 to 63)."""
        return tuple(core.level(number) for core in self.cores)

    def nmi(self):
        """The non-maskable interrupt's level at (cpu0, cpu1)."""
        return tuple(core.read("NMI") & 1 for core in self.cores)


def pack_elements(values, byte_width):
    """Elements packed into 64-bit words, the lowest address in the lowest
    byte, the last word padded with zeros."""
    packed = b"".join(value.to_bytes(byte_width, "little") for value in values)
    packed += bytes(-len(packed) % WORD_BYTES)
    return [int.from_bytes(packed[at:at + WORD_BYTES], "little") for at in range(0, len(packed), WORD_BYTES)]


def unpack_elements(words, byte_width, count):
    """The first count elements of byte_width bytes packed in 64-bit words."""
    packed = b"".join(int(word).to_bytes(WORD_BYTES, "little") for word in words)
    return [int.from_bytes(packed[at:at + byte_width], "little") for at in range(0, byte_width * count, byte_width)]
