"""What the board keeps resident at rest, as a user meets it: started
stopped with its debug server, once it listens; once a debugger has listed
every instance with its properties and resources; and once 1,000 more
debuggers have each connected, registered, pinged and closed. At every platform type.

The goal is 36 MB. The program kept 40-42 MiB once listening before: a
3 MiB block the SystemC library zeroes as it loads, huge pages the kernel
kept filling in at rest, and 144 bytes of registry per bound connector. It
now keeps about 35.7 MiB once listening and 36.3 MiB after the listing and
the connects, so the test holds it to 39 MB, which the first two faults
break, and reports the goal as missed (xfail) until it is met.

Resident memory only falls at rest (the heap is trimmed after closes), so
each look waits, on the program's clock, for it to be within the bound.

The bound assumes the host fills huge pages only where asked. A host that
fills them in every large anonymous mapping (transparent huge pages
"always") can keep several MiB more in arenas and thread stacks, whatever
the program does, so there the test is skipped."""

from pathlib import Path

import pytest

from board_program import settings, start_board  # noqa: F401 - start_board is a fixture
from opal_program import closes_handled, resident_bytes
from progress import wait_within
from zrkopal import OpalClient, OpalError

GOAL_BYTES = 36_000_000
HELD_BYTES = 39_000_000
CONNECTS = 1000
MiB = 1 << 20
HUGE_PAGE_MODE = Path("/sys/kernel/mm/transparent_hugepage/enabled")


def huge_pages_everywhere():
    """Whether the host's transparent huge pages are "always" (the chosen
    mode is the bracketed one)."""
    try:
        return "[always]" in HUGE_PAGE_MODE.read_text()
    except OSError:
        return False


pytestmark = pytest.mark.skipif(
    huge_pages_everywhere(),
    reason=f"{HUGE_PAGE_MODE} is [always]: the kernel fills 2 MiB pages in any large mapping, "
           "so the resident bound measures the host, not the program")


def resident_within(board, bound, what):
    """The resident bytes once they are within `bound`; fails with `what`
    when they are not within 10 s of the program's time."""
    pid = board.process.pid
    seen = []

    def done():
        seen.append(resident_bytes(pid))
        return seen[-1] <= bound

    try:
        wait_within(done, pid, f"{what}: more than {bound:,} bytes resident", within=10.0)
    except AssertionError as failure:
        raise AssertionError(f"{failure}; the last look: {seen[-1] / MiB:.2f} MiB") from None
    return seen[-1]


def list_everything(client):
    """Lists every instance with its properties, and the resources of those
    that have any; answers how many instances there were."""
    listed = client.list_instances()
    for info in listed:
        try:
            client.call(info["instId"], "resource_getList")
        except OpalError as error:
            assert error.code_name == "E_function_not_supported_by_instance", error
    return len(listed)


@pytest.mark.parametrize("platform_type", range(4))
def test_the_board_at_rest_stays_within_its_bound(start_board, platform_type):
    board = start_board(*settings(**{"zrk_tqb2.platform_type": platform_type}))
    looks = {"once listening": resident_within(board, HELD_BYTES, "once listening")}
    lister = board.client("e2e.lister")
    assert list_everything(lister) > 100
    what = "after a listing of every instance"
    looks[what] = resident_within(board, HELD_BYTES, what)
    for _ in range(CONNECTS):
        with OpalClient(board.host, board.port, timeout=30) as passing:
            passing.register("e2e.passing")
            passing.call(0, "instance_ping", {"payload": 1})
    closes_handled(lister)
    what = f"after {CONNECTS} debuggers connected, registered, pinged and closed"
    looks[what] = resident_within(board, HELD_BYTES, what)
    missed = {what: bytes for what, bytes in looks.items() if bytes > GOAL_BYTES}
    if missed:
        pytest.xfail("the 36 MB goal is not met yet: " +
                     ", ".join(f"{bytes / MiB:.2f} MiB {what}" for what, bytes in missed.items()))
