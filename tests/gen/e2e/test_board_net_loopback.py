"""Loop-back on the whole board: with TCR's EPH_LOOP set, a frame the guest
sends comes back to its own receive FIFO and raises RCV_INT, with and
without user-mode networking behind the controller."""

import pytest

import guest_frames as f
from board_program import settings, start_board  # noqa: F401 - start_board is a fixture
from guest_eth import MIN_FRAME_BYTES, GuestEthernet

TIMEOUT = 60
NETWORKS = {"no-network": {}, "user-networking": {"zrk_tqb2.hostbridge.userNetworking": True}}


@pytest.mark.parametrize("network", NETWORKS)
def test_a_frame_sent_in_loopback_comes_back_to_the_receiver(start_board, network):
    board = start_board(*settings(**{"zrk_tqb2.smsc_91c111.enabled": True, **NETWORKS[network]}))
    memory = board.guest()
    board.run(memory.client)
    ethernet = GuestEthernet(memory)
    ethernet.start()
    ethernet.set_loopback(True)
    frame = f.ethernet(f.BROADCAST_MAC, ethernet.mac, 0x88B5, b"looped back " * 6)
    ethernet.send(frame, timeout=TIMEOUT)
    assert ethernet.receive(timeout=TIMEOUT) == frame.ljust(MIN_FRAME_BYTES, b"\0")
