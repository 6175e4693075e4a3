"""The UVO DMA controller's trace sources as event sources of its
debug-and-trace instance on the whole board: listed in registration order
with their fields, streams created, disabled, enabled and destroyed, a
stream id freed by a client that leaves, a run to its end with a stream
open; and the register writes of a debugger through cpu0's memory seen on a
stream."""

import pytest

from board_program import BOARD, start_board  # noqa: F401 - start_board is a fixture
from opal_program import wait_until
from progress import ended
from zrkopal import OpalError

TIMEOUT = 60
DMAC = f"component.{BOARD}.zrk_tqb2.tqb2_uvo_dmac"
SOURCES = [
    "RegisterRead", "RegisterWrite", "RunLog", "QFXBUS_S", "QFXBUS_M0", "QFXBUS_M1", "QFXBUS_STREAM", "TRIG_IN",
    "HW_TRIG_IN_REQ", "SW_TRIG_IN_REQ", "TRIG_IN_ACK", "TRIG_IN_INVALID_REQ", "TRIG_OUT", "HW_TRIG_OUT_ACK",
    "SW_TRIG_OUT_ACK", "IRQ_CHANNEL", "CHANNEL_IRQ_STATUS", "IRQ_COMB_NONSEC", "IRQ_COMB_SEC",
    "IRQ_COMB_NONSEC_ERR", "IRQ_COMB_SEC_ERR", "IRQ_SEC_VIOL_ERR", "CLK", "RST_N", "MISC_CH_ENABLED",
    "MISC_CH_ERR", "MISC_CH_STOPPED", "MISC_CH_PAUSED", "MISC_CH_PRIV", "MISC_CH_NONSEC", "GPO", "CHANNEL_CONFIG",
    "CHANNEL_IRQ_CONFIG", "ChannelTransfers", "ChannelThreadState", "ChannelCommandLink", "AutoReload", "TMPLT",
    "BootAddress", "TRIG_IN_CONFIG", "TRIG_OUT_CONFIG", "INTERNAL_TRIG_CONFIG", "INTERNAL_TRIG_REQ",
    "INTERNAL_TRIG_ACK", "ChannelCommand", "CHANNEL_ERROR_INFO", "2D",
]
# (name, type, size, description); a string field is listed with size 0.
REGISTER_WRITE_FIELDS = [
    ("STATUS", "bool", 1, "Register of register access"),
    ("OFFSET", "uint", 8, "Register access offset"),
    ("SECURE", "bool", 1, "True when the access is a secure access"),
    ("PRIVILEGED", "bool", 1, "True when the access is privileged access"),
    ("DATA", "uint", 4, "The data written to the register"),
    ("UPDATED", "uint", 4, "Updated value of register"),
    ("REGSTRING", "string", 0, "The text description of the register value"),
]
# The controller's registers in the TQB2 map; channel 0 at 0x1000.
DMAC_BASE = 0x40025000
CH_SRCADDR, CH_DESADDR = 0x1010, 0x1018


def dmac_instance(client):
    found = [info["instId"] for info in client.list_instances(prefix=DMAC) if info["instName"] == DMAC]
    assert found, f"no instance {DMAC}"
    return found[0]


def register_write_stream(client, inst_id, ec_func, events):
    client.on_event(ec_func, events.append)
    return client.subscribe(inst_id, "RegisterWrite", ec_func)


def test_the_sources_are_listed_and_streamed_and_the_run_ends(start_board):
    board = start_board("--run-time", "0.001")
    first = board.client("e2e.first")
    inst_id = dmac_instance(first)

    listed = first.call(inst_id, "event_getEventSources")
    assert [source["name"] for source in listed] == SOURCES
    fields = [(field["name"], field["type"], field["size"], field["description"]) for field in listed[1]["fields"]]
    assert fields == REGISTER_WRITE_FIELDS

    es_id = register_write_stream(first, inst_id, "ec_first", [])
    for method in ("eventStream_disable", "eventStream_enable", "eventStream_destroy"):
        assert first.call(inst_id, method, {"esId": es_id}) is None
    with pytest.raises(OpalError) as refused:
        first.call(inst_id, "eventStream_enable", {"esId": es_id})
    assert refused.value.code_name == "E_unknown_event_stream_id"

    # A client that leaves takes its stream along; the next stream gets its id.
    left_behind = register_write_stream(first, inst_id, "ec_first", [])
    second = board.client("e2e.second")

    def took_its_id():
        # Another's stream is as unknown to the second client as none: it
        # has gone once the second client's next stream takes its id.
        made = register_write_stream(second, inst_id, "ec_second", [])
        if made != left_behind:
            second.call(inst_id, "eventStream_destroy", {"esId": made})
        return made == left_behind
    assert not took_its_id()
    first.close()
    wait_until(took_its_id, second, timeout=TIMEOUT)

    board.run(second)
    assert ended(board.process, within=TIMEOUT) == 0


def test_register_writes_through_cpu0_are_seen_on_a_stream(start_board):
    board = start_board()
    guest = board.guest()
    client = guest.client
    events = []
    register_write_stream(client, dmac_instance(client), "ec_writes", events)

    guest.write32(DMAC_BASE + CH_SRCADDR, 0x10000100)
    guest.write32(DMAC_BASE + CH_DESADDR, 0x10000200)
    assert [guest.read32(DMAC_BASE + offset) for offset in (CH_SRCADDR, CH_DESADDR)] == [0x10000100, 0x10000200]
    wait_until(lambda: len(events) >= 2, client, timeout=TIMEOUT)
    client.poll(0.2)

    seen = [{name: event["fields"][name] for name in ("STATUS", "OFFSET", "SECURE", "PRIVILEGED", "DATA", "UPDATED")}
            for event in events]
    assert seen == [
        {"STATUS": True, "OFFSET": CH_SRCADDR, "SECURE": True, "PRIVILEGED": True, "DATA": 0x10000100,
         "UPDATED": 0x10000100},
        {"STATUS": True, "OFFSET": CH_DESADDR, "SECURE": True, "PRIVILEGED": True, "DATA": 0x10000200,
         "UPDATED": 0x10000200},
    ]
    assert [event["fields"]["REGSTRING"].split(":[ ")[0] for event in events] == ["CH_SRCADDR", "CH_DESADDR"]
