"""What the cases of hostile debuggers (test_opal_hostile_*.py) share: a
debugger that registers, the answers it waits for, and newcomers that must
be served while the others act. Every wait is read on the program's clock
(progress.py): a loaded machine slows it as much as it slows the program."""

import random

from board_program import BOARD
from hostile_debugger import HostileDebugger, rightly
from progress import LOOK_EVERY, timed, wait_on_progress
from zrkopal import OpalClient, Response
from zrkopal.error_codes import CODES

MiB = 1 << 20
DMAC = f"component.{BOARD}.zrk_tqb2.tqb2_uvo_dmac"
DEVICE = f"component.{BOARD}.zrk_tqb2.tqb2_timer0"
BLOCKED = CODES["E_not_supported_while_instance_is_blocked"]  # README: a request past the nesting share
SERVED_WITHIN = 5.0  # s of the program's time for a newcomer to register and be answered
# What a newcomer served at once takes at most: far below the program's own
# answer time (5 s of the wall), which a loaded machine can make read shorter.
SERVED_AT_ONCE = 2.5


def debugger(board, name, policy=rightly):
    connection = HostileDebugger(board.host, board.port, random.Random(name), policy)
    registered(connection, name)
    return connection


def resolve(board, name):
    client = OpalClient(board.host, board.port, timeout=30)
    try:
        client.register("e2e.resolver")
        return client.resolve(name)
    finally:
        client.close()


def newcomer_refusal(board, target):
    """None when a new debugger registers and is answered by the target and
    instance 0 within SERVED_AT_ONCE seconds of the program's time, else
    what it met."""
    def serve():
        with OpalClient(board.host, board.port, timeout=SERVED_WITHIN) as client:
            client.register("e2e.newcomer")
            for inst_id in (target, 0):
                client.call(inst_id, "instance_ping", {"payload": 1}, timeout=SERVED_WITHIN)
    try:
        _, took = timed(serve, board.process.pid)
    except Exception as error:  # noqa: BLE001 - a refusal, a timeout or a closed connection: not served
        return repr(error)
    return None if took < SERVED_AT_ONCE else f"served after {took:.1f} s"


def assert_newcomers_served(board, target, attempts, misses=1):
    """Of so many newcomers, all but `misses` are served (a loaded machine
    may delay one)."""
    refusals = [refusal for refusal in (newcomer_refusal(board, target) for _ in range(attempts)) if refusal]
    assert len(refusals) <= misses, f"{len(refusals)} of {attempts} newcomers not served: {refusals[:2]}"


def received(connection):
    """How many messages the connection has had from the program."""
    return len(connection.results) + connection.questions + connection.events


def answered(connection, request_id, stalled=15):
    """The request's first answer, waited for as long as the program sends
    the connection something (progress.wait_on_progress): the wait fails
    once `stalled` seconds of the program's time bring nothing, busy as it
    may be, and once three times that have passed without the answer."""
    wait_on_progress(lambda: request_id in connection.results or connection.gone(), connection.clock.pid,
                     f"request 0x{request_id:x} was never answered", stalled=stalled,
                     step=lambda: connection.wait(request_id, LOOK_EVERY), progress=lambda: received(connection),
                     limit=3 * stalled, look_every=0)
    answer = connection.results.get(request_id)
    assert answer is not None, f"request 0x{request_id:x} was never answered: the connection closed"
    return answer


def succeeded(connection, request_id, stalled=15):
    answer = answered(connection, request_id, stalled)
    assert isinstance(answer, Response), answer
    return answer.result


def registered(connection, name, stalled=15):
    """The id of the instance the connection registered under the name,
    its answer waited for as answered() waits."""
    inst_id = connection.register(name, lambda request_id: answered(connection, request_id, stalled))
    assert inst_id is not None, f"the registration of {name} was refused"
    return inst_id
