"""The Python guest helper (zrkopal.guest) against the running board at
type 0, where the block at 0x50002000-0x50002FFF is followed by a hole:
an access any element of which falls in the hole or is refused raises,
naming the first failed address and the error, whether it failed in part or
as a whole; the words before the hole read as they are."""

import os

import pytest

from board_program import BoardProgram, settings
from zrkopal.guest import Guest, MemoryAccessError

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


def test_the_words_before_the_hole_read_as_they_are(guest):
    assert guest.read(LAST_WORD - 4, 2) == [0x05, 0xB1]
    assert guest.read_bytes(LAST_WORD, 4) == bytes([0xB1, 0, 0, 0])
