"""The Python guest helper (zrkopal.guest) against the running board at
type 0, where the block at 0x50002000-0x50002FFF is followed by a hole:
an access any element of which falls in the hole or is refused raises,
naming the first failed address and the error, whether it failed in part or
as a whole, and listing every element that failed; the words before the hole
read as they are. run_for stops the board within half a cycle of the 25 MHz
processor clock (20 ns) of the time asked for, through cpu0's steps, which
count cycles only: counted from the request on a board another debugger runs,
each debugger's count its own, the largest count that fits taken and one
past the end of simulated time refused; a synchronous step refused while the
board runs arms nothing, one answered early leaves nothing armed, and a
step sent just behind another debugger's run is answered only at a stop
after its own run began."""

import os
import threading

import pytest

from board_program import BoardProgram, settings
from progress import wait_on_progress, wait_within
from zrkopal import OpalError
from zrkopal.guest import Guest, MemoryAccessError

PICOSECONDS = 10 ** 12
HALF_A_CYCLE = PICOSECONDS // 25_000_000 // 2  # of the processor clock, in picoseconds
CYCLE = 2 * HALF_A_CYCLE
LAST_WORD = 0x50002FFC  # the block's component identification 3: 0xB1
HOLE = 0x50003000


@pytest.fixture(scope="module")
def board():
    program = os.environ.get("ZRK_PROGRAM")
    if not program or not os.access(program, os.X_OK):
        pytest.fail("ZRK_PROGRAM does not name the built program")
    board = BoardProgram(program, *settings(**{"zrk_tqb2.platform_type": 0}))
    yield board
    board.stop()


@pytest.fixture(scope="module")
def guest(board):
    return Guest(board.client("e2e.guest-helper"))


@pytest.fixture(scope="module")
def watcher(board):
    """A debugger of its own that reads and stops simulated time."""
    return board.client("e2e.watcher")


@pytest.mark.parametrize("access, failed_at", [
    pytest.param(lambda g: g.read(LAST_WORD, 2), HOLE, id="read across"),
    pytest.param(lambda g: g.read_bytes(LAST_WORD + 2, 4), HOLE, id="read_bytes across"),
    pytest.param(lambda g: g.read32(HOLE), HOLE, id="read in"),
    pytest.param(lambda g: g.write(LAST_WORD, [0, 0]), HOLE, id="write across"),
    pytest.param(lambda g: g.write32(HOLE, 0), HOLE, id="write in"),
    # The block takes only whole words written.
    pytest.param(lambda g: g.write_bytes(LAST_WORD, b"\0"), LAST_WORD, id="write refused"),
])
def test_an_access_that_fails_raises_naming_where(guest, access, failed_at):
    with pytest.raises(MemoryAccessError) as raised:
        access(guest)
    assert raised.value.address == failed_at
    assert raised.value.code != 0
    assert f"0x{failed_at:08X}" in str(raised.value) and raised.value.code_name in str(raised.value)


@pytest.mark.parametrize("access, failed", [
    pytest.param(lambda g: g.write(LAST_WORD, [0, 0, 0]), [HOLE, HOLE + 4], id="write across"),
    pytest.param(lambda g: g.write(HOLE, [0, 0, 0]), [HOLE, HOLE + 4, HOLE + 8], id="write in"),
    pytest.param(lambda g: g.write_bytes(LAST_WORD, b"\0\0"), [LAST_WORD, LAST_WORD + 1], id="write refused"),
])
def test_a_failed_write_lists_every_element_that_failed(guest, access, failed):
    with pytest.raises(MemoryAccessError) as raised:
        access(guest)
    assert [address for address, _ in raised.value.failed] == failed
    assert all(code != 0 for _, code in raised.value.failed)


def test_the_words_before_the_hole_read_as_they_are(guest):
    assert guest.read(LAST_WORD - 4, 2) == [0x05, 0xB1]
    assert guest.read_bytes(LAST_WORD, 4) == bytes([0xB1, 0, 0, 0])


@pytest.mark.parametrize("seconds", [0.001, 40e-9, 0.0123, 30e-9])
def test_run_for_stops_within_half_a_cycle_of_the_time_asked(guest, seconds):
    def now():
        return guest.client.call(1, "simulationTime_get")

    start = now()["ticks"]
    returned = guest.run_for(seconds)
    stopped = now()
    assert stopped["running"] in (False, 0)
    assert abs(stopped["ticks"] - start - seconds * PICOSECONDS) <= HALF_A_CYCLE
    assert returned == stopped["ticks"] / PICOSECONDS


def test_cpu0_steps_in_cycles_only_and_counts_down_what_is_left(guest):
    cpu0 = guest.cores[0].inst_id
    with pytest.raises(OpalError) as refused:
        guest.client.call(cpu0, "step_setup", {"steps": 5})  # in instructions, which the core does not execute
    assert refused.value.code_name == "E_unit_not_supported"
    guest.client.call(cpu0, "step_setup", {"steps": 25, "unit": "cycle"})
    assert guest.client.call(cpu0, "step_getRemainingSteps", {"unit": "cycle"}) == 25
    guest.client.call(cpu0, "step_setup", {"steps": 0, "unit": "cycle"})
    assert guest.client.call(cpu0, "step_getRemainingSteps", {"unit": "cycle"}) == 0
    counted = guest.client.call(cpu0, "step_getStepCounterValue", {"unit": "cycle"})
    guest.run_for(40e-9 * 1000)
    assert guest.client.call(cpu0, "step_getStepCounterValue", {"unit": "cycle"}) == counted + 1000


# A run_for that has not returned once this much simulated time has passed
# never will: the board ran on unbounded. The runs below end within a few
# seconds of simulated time however late their requests land.
BOUND = 10 ** 4 * PICOSECONDS


def returns_in_bounded_time(watcher, call):
    """call()'s result, called on a thread of its own; fails, stopping the
    board, if the board has run BOUND past the start without it returning,
    and fails as well if simulated time stands still on the program's clock
    for a while without it returning."""
    outcome = {}

    def run():
        try:
            outcome["value"] = call()
        except BaseException as error:  # noqa: BLE001 - raised on the test's thread
            outcome["error"] = error

    ticks = {"now": watcher.call(1, "simulationTime_get")["ticks"]}
    start = ticks["now"]

    def returned_or_past():
        ticks["now"] = watcher.call(1, "simulationTime_get")["ticks"]
        return not thread.is_alive() or ticks["now"] - start > BOUND

    thread = threading.Thread(target=run, daemon=True)
    thread.start()
    wait_on_progress(returned_or_past, watcher.clock, "the call had not returned while simulated time stood still",
                     progress=lambda: ticks["now"])
    if thread.is_alive():
        watcher.call(1, "simulationTime_stop")
        thread.join()
        pytest.fail("the call had not returned after the board ran on unbounded")
    if "error" in outcome:
        raise outcome["error"]
    return outcome["value"]


def wait_until_running(watcher):
    wait_within(lambda: watcher.call(1, "simulationTime_get")["running"], watcher.clock,
                "the board did not run")


def counted_from(guest):
    """The guest's next run_for, and the first time it reads once its count
    is set: the count began at or before it, so the stop lands no later
    than that time and the time asked for."""
    read = []
    now = guest._now

    def first_read():
        read.append(now())
        return read[-1]

    def run_for(seconds):
        guest._now = first_read
        try:
            return guest.run_for(seconds)
        finally:
            del guest._now
    return run_for, lambda: read[0]["ticks"]


def test_run_for_on_a_running_board_counts_from_the_request(board, guest, watcher):
    watcher.call(1, "simulationTime_run")
    wait_until_running(watcher)
    start = watcher.call(1, "simulationTime_get")["ticks"]
    run_for, set_at = counted_from(guest)
    returned = returns_in_bounded_time(watcher, lambda: run_for(0.001))
    stopped = watcher.call(1, "simulationTime_get")
    assert stopped["running"] in (False, 0)
    assert returned == stopped["ticks"] / PICOSECONDS
    assert start + PICOSECONDS // 1000 - HALF_A_CYCLE <= stopped["ticks"]
    assert stopped["ticks"] <= set_at() + PICOSECONDS // 1000 + HALF_A_CYCLE


def test_a_second_debuggers_run_for_while_the_first_runs_ends_both(board, guest, watcher):
    second = Guest(board.client("e2e.second-debugger"))
    results = {}
    first = threading.Thread(target=lambda: results.update(first=guest.run_for(10 ** 6)), daemon=True)
    first.start()
    wait_until_running(watcher)
    start = watcher.call(1, "simulationTime_get")["ticks"]
    run_for, set_at = counted_from(second)
    results["second"] = returns_in_bounded_time(watcher, lambda: run_for(0.001))
    returns_in_bounded_time(watcher, first.join)
    # The second's count stopped the board; the first's, far later, did not
    # lengthen it, and the first returned at that stop.
    assert start + PICOSECONDS // 1000 - HALF_A_CYCLE <= results["second"] * PICOSECONDS
    assert results["second"] * PICOSECONDS <= set_at() + PICOSECONDS // 1000 + HALF_A_CYCLE
    assert results["first"] == results["second"]
    assert watcher.call(1, "simulationTime_get")["running"] in (False, 0)


def test_each_debugger_keeps_a_count_of_its_own(board, guest):
    second = board.client("e2e.counting-debugger")
    cpu0 = guest.cores[0].inst_id
    # A nearer count of another debugger stops the board first, and stays
    # its own: run_for's does not replace it, nor its disarming disarm it.
    second.call(cpu0, "step_setup", {"steps": 1000, "unit": "cycle"})
    start = guest.client.call(1, "simulationTime_get")["ticks"]
    stopped = guest.run_for(0.001) * PICOSECONDS
    assert abs(stopped - start - 1000 * 2 * HALF_A_CYCLE) <= HALF_A_CYCLE
    assert second.call(cpu0, "step_getRemainingSteps", {"unit": "cycle"}) == 0
    second.call(cpu0, "step_setup", {"steps": 10 ** 9, "unit": "cycle"})
    guest.run_for(0.001)
    # Where the stop lands, a cycle either way.
    assert abs(second.call(cpu0, "step_getRemainingSteps", {"unit": "cycle"}) - (10 ** 9 - 25_000)) <= 1
    second.call(cpu0, "step_setup", {"steps": 0, "unit": "cycle"})


def test_a_count_past_the_end_of_simulated_time_is_refused_and_the_count_before_stays(guest):
    cpu0 = guest.cores[0].inst_id
    guest.client.call(cpu0, "step_setup", {"steps": 25, "unit": "cycle"})
    try:
        # The board stands: the largest count that ends before 2^64 ps, in
        # cycles of 40,000 ps, is taken; one more ends past it.
        now = guest.client.call(1, "simulationTime_get")["ticks"]
        largest = (2 ** 64 - 1 - now) // CYCLE
        guest.client.call(cpu0, "step_setup", {"steps": largest, "unit": "cycle"})
        assert guest.client.call(cpu0, "step_getRemainingSteps", {"unit": "cycle"}) == largest
        guest.client.call(cpu0, "step_setup", {"steps": 25, "unit": "cycle"})
        # From time 0, 2^64 ps over a cycle; and the most a count can ask.
        for steps in (largest + 1, 461_168_601_842_739, 2 ** 64 - 1):
            with pytest.raises(OpalError) as refused:
                guest.client.call(cpu0, "step_setup", {"steps": steps, "unit": "cycle"})
            assert refused.value.code_name == "E_unsupported_argument_value"
            assert guest.client.call(cpu0, "step_getRemainingSteps", {"unit": "cycle"}) == 25
    finally:
        # Left armed, the count would stop the next test's run.
        guest.client.call(cpu0, "step_setup", {"steps": 0, "unit": "cycle"})


def stop_and_wait(watcher):
    watcher.call(1, "simulationTime_stop")
    wait_within(lambda: not watcher.call(1, "simulationTime_get")["running"], watcher.clock,
                "the board did not stop")


def test_a_synchronous_step_refused_while_the_board_runs_arms_nothing(board, guest, watcher):
    cpu0 = guest.cores[0].inst_id
    watcher.call(1, "simulationTime_run")
    wait_until_running(watcher)
    try:
        with pytest.raises(OpalError) as refused:
            guest.client.call(cpu0, "step_syncStep", {"steps": 25_000, "unit": "cycle"})
        assert refused.value.code_name == "E_stepping_blocked"
        refused_at = watcher.call(1, "simulationTime_get")["ticks"]
        assert guest.client.call(cpu0, "step_getRemainingSteps", {"unit": "cycle"}) == 0
        # Past where a count armed by the refused step would have stopped
        # it, however far the clock moved meanwhile, the board still runs.
        past = refused_at + (25_000 + 1) * 2 * HALF_A_CYCLE
        state = {}

        def past_or_stopped():
            state.update(watcher.call(1, "simulationTime_get"))
            return state["ticks"] >= past or not state["running"]
        wait_within(past_or_stopped, watcher.clock, "simulated time did not pass the refused step's count")
        assert state["running"], f"stopped at {state['ticks']} ps, the refusal at {refused_at} ps"
    finally:
        stop_and_wait(watcher)


def test_a_synchronous_step_ends_its_count_with_its_answer(board, guest, watcher):
    other = board.client("e2e.nearer-count")
    cpu0 = guest.cores[0].inst_id
    # Another debugger's nearer count stops the board first: the step is
    # answered at that stop, and the rest of its count goes with it.
    other.call(cpu0, "step_setup", {"steps": 1000, "unit": "cycle"})
    start = watcher.call(1, "simulationTime_get")["ticks"]
    answer = returns_in_bounded_time(
        watcher, lambda: guest.client.call(cpu0, "step_syncStep", {"steps": 2500, "unit": "cycle"}))
    stopped = watcher.call(1, "simulationTime_get")["ticks"]
    assert answer == {"events": []}
    assert abs(stopped - start - 1000 * 2 * HALF_A_CYCLE) <= HALF_A_CYCLE
    assert guest.client.call(cpu0, "step_getRemainingSteps", {"unit": "cycle"}) == 0
    # So a later run is not stopped 1,500 cycles in.
    later = returns_in_bounded_time(watcher, lambda: Guest(watcher).run_for(0.001)) * PICOSECONDS
    assert abs(later - stopped - PICOSECONDS // 1000) <= HALF_A_CYCLE


def test_the_count_of_a_debugger_that_has_gone_stops_nothing(board, guest, watcher):
    leaving = board.client("e2e.leaving-debugger")
    cpu0 = guest.cores[0].inst_id
    leaving.call(cpu0, "step_setup", {"steps": 1000, "unit": "cycle"})
    leaving.close()
    def gone():
        return all(info["instId"] != leaving.inst_id for info in watcher.call(0, "instanceRegistry_getList"))
    wait_within(gone, watcher.clock, "the closed debugger's instance stayed registered")
    start = watcher.call(1, "simulationTime_get")["ticks"]
    stopped = guest.run_for(0.001) * PICOSECONDS
    assert abs(stopped - start - PICOSECONDS // 1000) <= HALF_A_CYCLE


def wait_stopped_by(watcher, latest, what):
    """Where the board stops, waiting as long as simulated time moves; fails
    once it has run past `latest` without stopping."""
    state = {}

    def stopped_or_past():
        state.update(watcher.call(1, "simulationTime_get"))
        return not state["running"] or state["ticks"] > latest

    wait_within(stopped_or_past, watcher.clock, f"the board neither stopped nor ran past {latest} ps ({what})")
    if state["running"]:
        watcher.call(1, "simulationTime_stop")
        stop_and_wait(watcher)
        pytest.fail(f"the board ran past {latest} ps ({what})")
    return state["ticks"]


def test_pipelined_steps_and_runs_answer_each_step_at_a_stop_after_its_run(board, guest, watcher):
    """Another debugger runs the board for one cycle and my step follows as
    soon as that run is answered, so the other's run and stop may still be
    on their way to cpu0 as my step arrives. Refused or taken, my step is answered, and only at a
    stop that comes after its own run began: the board stops by then within
    one cycle and my count from where it stood, and my count is gone once
    the answer has come."""
    other = board.client("e2e.one-cycle-runs")
    cpu0 = guest.cores[0].inst_id
    for round_ in range(40):
        start = watcher.call(1, "simulationTime_get")["ticks"]
        other.call(cpu0, "step_setup", {"steps": 1, "unit": "cycle"})
        # The run is answered before my step goes, so that it is taken
        # first; its start and stop still reach cpu0 through the board.
        other.call(1, "simulationTime_run")
        step = guest.client.send_call(cpu0, "step_syncStep", {"steps": 1000, "unit": "cycle"})
        try:
            answer = returns_in_bounded_time(watcher, lambda: guest.client.wait_result(step))
            assert answer == {"events": []}, f"round {round_}"
        except OpalError as refused:
            assert refused.code_name == "E_stepping_blocked", f"round {round_}"
        stopped = wait_stopped_by(watcher, start + 1001 * CYCLE + HALF_A_CYCLE, f"round {round_}")
        assert stopped >= start + CYCLE - HALF_A_CYCLE, f"round {round_}"
        assert guest.client.call(cpu0, "step_getRemainingSteps", {"unit": "cycle"}) == 0, f"round {round_}"
