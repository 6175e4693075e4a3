"""The guest helper against a fake server: memory elements packed as the
README says memory_read and memory_write carry them, lines read from the
IRQ_LEVEL banks a core has, and run_for stopping the board through cpu0's
cycle steps (25 MHz, 40 ns a cycle)."""

import os
import sys
import time
import unittest
from unittest import mock

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "tools"))

from zrkopal import guest  # noqa: E402
from zrkopal.guest import Guest  # noqa: E402

CPU0, CPU1 = 10, 11
TICKS_PER_SECOND = 10 ** 12
TICKS_PER_CYCLE = 40_000


class FakeBoard:
    """Answers a client's calls as the board does: cpu0 with 232 lines
    (IRQ_LEVEL0 to IRQ_LEVEL7), cpu1 with 64; a byte memory; and a clock
    that moves `step` ticks at each simulationTime_get while running and
    goes on for `late` more reads after a stop."""

    clock = staticmethod(time.monotonic)  # what the helper's waits are read on: no program here

    def __init__(self, step=TICKS_PER_SECOND // 1000, late=3):
        self.memory = {}
        self.levels = {CPU0: {}, CPU1: {}}
        self.ticks, self.running, self.step, self.late, self.stopping = 0, False, step, late, None
        self.banks = {CPU0: 8, CPU1: 2}
        self.steps, self.stop_at, self.runs = [], None, 0

    def resolve(self, name):
        return {guest.CORES[0]: CPU0, guest.CORES[1]: CPU1}[name]

    def call(self, target, method, params=None):
        return getattr(self, method)(target, params or {})

    def resource_getList(self, core, params):
        names = [f"IRQ_LEVEL{bank}" for bank in range(self.banks[core])] + ["NMI"]
        return [{"name": name, "rscId": index} for index, name in enumerate(names)]

    def resource_read(self, core, params):
        names = [entry["name"] for entry in self.resource_getList(core, {})]
        return {"data": [self.levels[core].get(names[params["rscIds"][0]], 0)]}

    def memory_getMemorySpaces(self, core, params):
        return [{"name": "Secure", "spaceId": 0}, {"name": "Non-secure", "spaceId": 1}]

    def memory_read(self, core, params):
        size = params["byteWidth"] * params["count"]
        data = bytes(self.memory.get(params["address"] + at, 0) for at in range(size))
        data += bytes(-len(data) % 8)
        return {"data": [int.from_bytes(data[at:at + 8], "little") for at in range(0, len(data), 8)]}

    def memory_write(self, core, params):
        data = b"".join(word.to_bytes(8, "little") for word in params["data"])
        for at in range(params["byteWidth"] * params["count"]):
            self.memory[params["address"] + at] = data[at]
        return {}

    def simulationTime_run(self, target, params):
        self.running = True
        self.runs += 1
        return {}

    def simulationTime_stop(self, target, params):
        self.stopping = self.late
        return {}

    def step_setup(self, core, params):
        self.steps.append((core, params["steps"], params["unit"]))
        self.stop_at = self.ticks + params["steps"] * TICKS_PER_CYCLE if params["steps"] else None
        return None

    def step_getRemainingSteps(self, core, params):
        return 0 if self.stop_at is None else (self.stop_at - self.ticks) // TICKS_PER_CYCLE

    def simulationTime_get(self, target, params):
        if self.running:
            self.ticks += self.step
            if self.stop_at is not None and self.ticks >= self.stop_at:
                self.ticks, self.running, self.stop_at = self.stop_at, False, None
            if self.stopping is not None:
                self.stopping -= 1
                if self.stopping < 0:
                    self.running, self.stopping = False, None
        return {"ticks": self.ticks, "tickHz": TICKS_PER_SECOND, "running": self.running}


class GuestTest(unittest.TestCase):
    def setUp(self):
        self.board = FakeBoard()
        self.guest = Guest(self.board)

    def test_elements_travel_packed_lowest_address_lowest(self):
        self.guest.write_bytes(0x1003, b"odd length")
        self.assertEqual(self.board.memory[0x1003], ord("o"))
        self.assertEqual(self.guest.read_bytes(0x1003, 10), b"odd length")
        self.guest.write32(0x2000, 0x11223344)
        self.assertEqual([self.board.memory[0x2000 + at] for at in range(4)], [0x44, 0x33, 0x22, 0x11])
        self.assertEqual(self.guest.read(0x2000, 3), [0x11223344, 0, 0])
        self.assertEqual(self.guest.read(0x2000, 2, byte_width=2), [0x3344, 0x1122])

    def test_a_line_is_read_from_its_bank_and_is_none_at_a_core_without_it(self):
        self.board.levels[CPU0]["IRQ_LEVEL2"] = 1 << (87 - 64)
        self.board.levels[CPU1]["IRQ_LEVEL0"] = 1 << 8
        self.board.levels[CPU1]["NMI"] = 1
        cases = [(87, (1, None)), (86, (0, None)), (8, (0, 1)), (63, (0, 0)), (231, (0, None))]
        for line, levels in cases:
            self.assertEqual(self.guest.line(line), levels, line)
        self.assertEqual(self.guest.nmi(), (0, 1))
        with self.assertRaisesRegex(ValueError, "no interrupt line -1"):
            self.guest.line(-1)

    def test_run_for_stops_at_the_cycle_cpu0_counts_to_and_disarms_it(self):
        self.board.ticks = 7
        stopped_at = self.guest.run_for(0.002)
        self.assertFalse(self.board.running)
        self.assertEqual(self.board.ticks, 7 + 2 * TICKS_PER_SECOND // 1000)
        self.assertEqual(stopped_at, self.board.ticks / TICKS_PER_SECOND)
        self.assertEqual(self.board.steps, [(CPU0, 50_000, "cycle"), (CPU0, 0, "cycle")])

    def test_on_a_running_board_the_time_counts_from_the_request_and_no_run_is_asked(self):
        self.board.ticks, self.board.running = 7, True
        stopped_at = self.guest.run_for(0.002)
        self.assertFalse(self.board.running)
        self.assertEqual(self.board.runs, 0)
        self.assertEqual(self.board.ticks, 7 + 2 * TICKS_PER_SECOND // 1000)
        self.assertEqual(stopped_at, self.board.ticks / TICKS_PER_SECOND)

    def test_a_board_that_runs_on_past_the_count_is_stopped_by_run_for(self):
        def lost(core, params):  # the count's stop came and went unseen: only a far one is left
            self.board.steps.append((core, params["steps"], params["unit"]))
            self.board.stop_at = TICKS_PER_SECOND
        self.board.step_setup = lost
        self.guest.run_for(0.002)
        self.assertFalse(self.board.running)
        self.assertGreater(self.board.ticks, 2 * TICKS_PER_SECOND // 1000)
        self.assertLess(self.board.ticks, TICKS_PER_SECOND)
        self.assertEqual(self.board.steps[-1], (CPU0, 0, "cycle"), "the step is disarmed")

    def test_a_time_below_half_a_cycle_does_not_run_the_board(self):
        self.assertEqual(self.guest.run_for(19e-9), 0)
        self.assertEqual((self.board.steps, self.board.running), ([], False))

    def test_a_negative_time_is_refused_before_the_board_runs(self):
        with self.assertRaisesRegex(ValueError, "cannot run for -1 s"):
            self.guest.run_for(-1)
        self.assertFalse(self.board.running)

    def test_a_space_cpu0_lacks_is_refused_by_name(self):
        with self.assertRaisesRegex(ValueError, "no memory space 'Hidden'"):
            Guest(self.board, space="Hidden")

    def test_run_for_gives_up_on_a_board_whose_time_stands_still(self):
        self.board.step = 0
        with mock.patch.object(guest, "STALL_SECONDS", 0.05), \
                self.assertRaisesRegex(TimeoutError, "did not stop"):
            self.guest.run_for(0.001)
        self.assertIsNotNone(self.board.stopping, "the board is asked to stop")
        self.assertEqual(self.board.steps[-1], (CPU0, 0, "cycle"), "the step is disarmed")


if __name__ == "__main__":
    unittest.main()
