"""The Python guest helper (zrkopal.guest) against the running board at
type 0, where the block at 0x50002000-0x50002FFF is followed by a hole:
an access any element of which falls in the hole or is refused raises,
naming the first failed address and the error, whether it failed in part or
as a whole, and listing every element that failed; the words before the hole
read as they are. run_for stops the board within half a cycle of the 25 MHz
processor clock (20 ns) of the time asked for, through cpu0's steps, which
count cycles only."""

import os

import pytest

from board_program import BoardProgram, settings
from zrkopal import OpalError
from zrkopal.guest import Guest, MemoryAccessError

PICOSECONDS = 10 ** 12
HALF_A_CYCLE = PICOSECONDS // 25_000_000 // 2  # of the processor clock, in picoseconds
LAST_WORD = 0x50002FFC  # the block's component identification 3: 0xB1
HOLE = 0x50003000


@pytest.fixture(scope="module")
def guest():
    program = os.environ.get("ZRK_PROGRAM")
    if not program or not os.access(program, os.X_OK):
        pytest.fail("ZRK_PROGRAM does not name the built program")
    board = BoardProgram(program, *settings(**{"zrk_tqb2.platform_type": 0}))
    client = board.client("e2e.guest-helper")
    yield Guest(client)
    board.stop()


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
