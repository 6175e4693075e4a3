"""A port forward of user-mode networking under a host client that opens
connections the guest never answers (the board stays at time 0, so no
guest answers any): the forward holds a bounded number and closes the rest
at once, connections the client has closed make room for new ones, a
listener out of descriptors rests rather than spin, and the debug server
answers throughout. Counts are read from /proc."""

import os
import resource
import socket

from board_program import CPU0, settings, start_board  # noqa: F401 - start_board is a fixture
from progress import cpu_seconds, let_pass, wait_readable, wait_within

TIMEOUT = 30  # s of the program's time
# Host connections one forward holds at once.
BOUND = 64


def descriptors(pid):
    return [int(name) for name in os.listdir(f"/proc/{pid}/fd")]


def wait_for(condition, pid, what):
    wait_within(condition, pid, f"never {what}", within=TIMEOUT, look_every=0.02)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def forwarding_board(start_board):
    """(board, forwarded port, a registered debugger)."""
    port = free_port()
    board = start_board(*settings(**{"zrk_tqb2.smsc_91c111.enabled": True,
                                     "zrk_tqb2.hostbridge.userNetworking": True,
                                     "zrk_tqb2.hostbridge.userNetPorts": f"{port}=8022"}))
    return board, port, board.client("e2e.forward")


def answered(debugger):
    """Whether the debugger is answered: cpu0 found, with its properties
    (another debugger's would have to come from it)."""
    return bool(debugger.list_instances(prefix=CPU0))


def answers(board, debugger):
    """The debugger is answered, and a new one can connect and is answered."""
    assert answered(debugger)
    newcomer = board.client("e2e.newcomer")
    assert answered(newcomer)
    newcomer.close()
    board.clients.remove(newcomer)


def closed_by_peer(client, pid):
    """Whether the other end closed the connection, once something came."""
    wait_readable(client, pid, "nothing came on a connection beyond the bound", TIMEOUT)
    try:
        return client.recv(1) == b""
    except ConnectionResetError:
        return True


def still_open(client):
    """Whether nothing, not even an end, has come from the other end."""
    client.setblocking(False)
    try:
        client.recv(1)
    except BlockingIOError:
        return True
    except ConnectionResetError:
        return False
    return False


def test_a_forward_holds_its_bound_and_closes_the_rest(start_board):
    board, port, debugger = forwarding_board(start_board)
    pid = board.process.pid
    baseline = len(descriptors(pid))
    held = []
    try:
        for count in range(1, BOUND + 1):
            held.append(socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT))
            wait_for(lambda: len(descriptors(pid)) == baseline + count, pid, f"accepted connection {count}")
        for _ in range(16):
            with socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT) as beyond:
                assert closed_by_peer(beyond, pid)
        assert len(descriptors(pid)) == baseline + BOUND
        answers(board, debugger)
    finally:
        for client in held:
            client.close()


def test_clients_that_sent_a_byte_and_left_make_room_for_new_ones(start_board):
    board, port, debugger = forwarding_board(start_board)
    pid = board.process.pid
    baseline = len(descriptors(pid))
    for count in range(1, BOUND + 1):
        with socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT) as client:
            client.sendall(b"x")
        wait_for(lambda: len(descriptors(pid)) == baseline + count, pid, f"accepted connection {count}")
    newcomers = []
    try:
        for _ in range(BOUND):
            newcomers.append(socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT))
        # A newcomer refused for want of room would see its end at once.
        let_pass(pid, 2)
        assert all(still_open(client) for client in newcomers)
        assert len(descriptors(pid)) == baseline + BOUND
        answers(board, debugger)
    finally:
        for client in newcomers:
            client.close()


def test_a_listener_out_of_descriptors_rests_and_accepts_once_they_are_free(start_board):
    board, port, debugger = forwarding_board(start_board)
    pid = board.process.pid
    open_now = descriptors(pid)
    baseline = len(open_now)
    limits = resource.prlimit(pid, resource.RLIMIT_NOFILE)
    # Room for 8 descriptors more, and the numbers left free below the highest.
    ceiling = max(open_now) + 9
    resource.prlimit(pid, resource.RLIMIT_NOFILE, (ceiling, limits[1]))
    clients = []
    try:
        for _ in range(ceiling - baseline + 10):
            client = socket.socket()
            client.setblocking(False)
            client.connect_ex(("127.0.0.1", port))
            clients.append(client)
        wait_for(lambda: len(descriptors(pid)) == ceiling, pid, "filled the descriptors")
        # A listener that stays readable while nothing can be accepted would
        # keep the network thread busy; rested, it costs next to nothing.
        before = cpu_seconds(pid)
        let_pass(pid, 2)
        assert cpu_seconds(pid) - before < 0.3
        assert answered(debugger)
    finally:
        resource.prlimit(pid, resource.RLIMIT_NOFILE, limits)
        for client in clients:
            client.close()
    # Those waiting in the backlog are accepted now, their clients gone or not.
    wait_for(lambda: len(descriptors(pid)) > ceiling, pid, "accepted the waiting connections")
    answers(board, debugger)
