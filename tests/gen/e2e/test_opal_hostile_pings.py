"""Chains of pings back that went on for a connection that has gone, each
kept as the case that showed it (the referee, opal_referee.py, draws the
class): once the asker has gone, or when it never was (a notification), the
program rests and gives the chain's memory back."""

import pytest

from board_program import CPU0, start_board  # noqa: F401 - start_board is a fixture
from hostile_cases import DEVICE, MiB, assert_newcomers_served, debugger, resolve
from hostile_debugger import request_template
from opal_program import resident_bytes
from progress import wait_on_progress
from referee_checks import memory_given_back, rests


# ---------------------------------------------------------------- a chain of pings back


def start_ping_chain(board, target, payload_bytes, n_calls=100000):
    """A debugger that asks the target for n_calls pings back with the
    payload and closes once the first has come."""
    asker = debugger(board, "e2e.asker")
    template = request_template(target, "instance_ping2",
                                {"payload": b"\xa5" * payload_bytes, "recursive": 1, "nCalls": n_calls})
    asker.send_template(template, target, "instance_ping2")
    wait_on_progress(lambda: asker.questions > 0, board.process.pid, "no ping back came",
                     progress=lambda: asker.questions)
    asker.close()


@pytest.mark.parametrize("target", [0, CPU0], ids=["instance 0", "cpu0"])
def test_a_chain_of_pings_back_ends_with_its_asker(start_board, target):
    board = start_board()  # time stays stopped: the program has nothing of its own to do
    start_ping_chain(board, resolve(board, target), 8 * MiB)
    assert rests(board.process.pid) is None, rests(board.process.pid)
    assert_newcomers_served(board, resolve(board, target), 3)


def test_a_chain_of_large_pings_back_gives_its_memory_back_with_its_asker(start_board):
    board = start_board()
    base = resident_bytes(board.process.pid)
    start_ping_chain(board, 0, 56 * MiB)
    assert_newcomers_served(board, 0, 3)
    fault = memory_given_back(board.process.pid, base)
    assert fault is None, fault


def test_a_recursive_ping_sent_as_a_notification_leaves_no_work_behind(start_board):
    """A notification names no caller to ping back: the program would ping
    instance 0 for it, 100000 times with the payload, after it has gone."""
    board = start_board()
    sender = debugger(board, "e2e.notifier")
    sender.notify(resolve(board, DEVICE), "instance_ping2",
                  {"payload": b"\xa5" * (8 * MiB), "recursive": 1, "nCalls": 100000})
    sender.call(0, "instance_ping", {"payload": 1})  # answered once the notification is taken
    sender.close()
    fault = rests(board.process.pid)
    assert fault is None, fault
