"""The data add-ons of the test program's testbed component through the
Python client: its memory spaces read and written while the simulation is
stopped, images loaded raw, in its format and pulled from the client, its
disassembly and its table of the last iterations."""

import os
import struct

import pytest

from hostile_debugger import request_template, with_id
from opal_program import wait_until
from test_opal_testbed import testbed, testbed_program  # noqa: F401 (fixtures)
from zrkopal import ImagePullServer, OpalError, U64Array, decode, load_image_pull

RAM, ALIAS = 0, 1
ALIAS_BASE = 0x20000000
COUNT_RSC_ID = 0
E_error_opening_file = 0xE119
E_io_error = 0xE116


def read_bytes(client, inst_id, space, address, count):
    """count bytes of the space from address."""
    words = client.call(inst_id, "memory_read", {"spaceId": space, "address": address, "byteWidth": 1,
                                                   "count": count})["data"]
    return struct.pack(f"<{len(words)}Q", *words)[:count]


class RecordingPullServer(ImagePullServer):
    """Keeps (position, size, end) of each chunk served."""

    def __init__(self, client):
        super().__init__(client)
        self.chunks = []

    def read_chunk(self, tag, position, size, end):
        self.chunks.append((position, size, end))
        return super().read_chunk(tag, position, size, end)


def test_spaces_are_listed_and_read_and_written_through_both(testbed):
    client, inst_id = testbed
    spaces = client.call(inst_id, "memory_getMemorySpaces")
    assert [(space["spaceId"], space["name"], space.get("minAddr", 0), space["maxAddr"]) for space in spaces] == \
        [(RAM, "ram", 0, 0x3FFFFF), (ALIAS, "alias", ALIAS_BASE, ALIAS_BASE + 0x3FFFFF)]
    assert spaces[0]["attrib"] == {"privileged": {"type": "Boolean", "description": "A privileged access."}}
    assert spaces[0]["attribDefaults"] == {"privileged": False}
    assert spaces[0]["supportedByteWidths"] == 0xF

    client.call(1, "simulationTime_run")
    wait_until(lambda: client.call(inst_id, "resource_read", {"rscIds": [COUNT_RSC_ID]})["data"][0] > 0, client)
    client.call(1, "simulationTime_stop")
    count = client.call(inst_id, "resource_read", {"rscIds": [COUNT_RSC_ID]})["data"][0]
    word = client.call(inst_id, "memory_read", {"spaceId": RAM, "address": 0x100, "byteWidth": 4, "count": 1,
                                                "attrib": {"privileged": True}})
    assert list(word["data"]) == [count]

    written = client.call(inst_id, "memory_write", {"spaceId": ALIAS, "address": ALIAS_BASE + 0x2000,
                                                     "byteWidth": 4, "count": 1, "data": U64Array([0xCAFEF00D])})
    assert written == {}
    assert read_bytes(client, inst_id, RAM, 0x2000, 4) == struct.pack("<I", 0xCAFEF00D)

    assert client.call(inst_id, "memory_translateAddress", {"spaceId": RAM, "outSpaceId": ALIAS,
                                                             "address": 0x2000})["address"] == [ALIAS_BASE + 0x2000]
    assert client.call(inst_id, "memory_translateAddress", {"spaceId": ALIAS, "outSpaceId": RAM,
                                                             "address": ALIAS_BASE + 4})["address"] == [4]
    assert client.call(inst_id, "memory_getSidebandInfo", {"spaceId": ALIAS, "address": ALIAS_BASE}) == \
        {"region": "ram"}
    with pytest.raises(OpalError) as refused:
        client.call(inst_id, "memory_read", {"spaceId": RAM, "address": 0x3FFFFC, "byteWidth": 4, "count": 2})
    assert refused.value.message == "Failed to read memory"


def test_images_load_raw_in_the_format_and_pulled(testbed, tmp_path):
    client, inst_id = testbed
    assert client.call(inst_id, "image_loadData", {"data": b"\x11\x22\x33", "rawAddr": 0x3000,
                                                   "rawSpaceId": RAM}) is None
    assert read_bytes(client, inst_id, RAM, 0x3000, 4) == b"\x11\x22\x33\x00"

    formatted = tmp_path / "image.tbimg"
    formatted.write_bytes(b"TBIMG\0\0\0" + struct.pack("<Q", 0x4000) + b"payload")
    assert client.call(inst_id, "image_loadFile", {"path": str(formatted)}) is None
    assert read_bytes(client, inst_id, ALIAS, ALIAS_BASE + 0x4000, 7) == b"payload"
    raw = tmp_path / "raw.bin"
    raw.write_bytes(b"raw bytes")
    assert client.call(inst_id, "image_loadFile", {"path": str(raw), "rawAddr": 0x5000, "rawSpaceId": RAM}) is None
    assert read_bytes(client, inst_id, RAM, 0x5000, 9) == b"raw bytes"
    with pytest.raises(OpalError) as unknown:
        client.call(inst_id, "image_loadFile", {"path": str(raw)})
    assert unknown.value.code_name == "E_unknown_image_format"

    pulled = tmp_path / "pulled.bin"
    image = bytes((k * 13 + 5) & 0xFF for k in range(0x280000))
    pulled.write_bytes(image)
    server = RecordingPullServer(client)
    assert load_image_pull(client, server, inst_id, str(pulled), path="hint", rawAddr=0x100000,
                           rawSpaceId=RAM) is None
    assert server.chunks == [(0, 0x100000, False), (0x100000, 0x100000, False), (0x200000, 0x100000, False),
                             (0, 0, True)]
    back = b"".join(read_bytes(client, inst_id, RAM, 0x100000 + offset, min(0x100000, len(image) - offset))
                    for offset in range(0, len(image), 0x100000))
    assert back == image

    listed = client.call(inst_id, "image_getMetaInfoList")
    assert [(info["path"], info["instanceSideFile"], info.get("rawAddr")) for info in listed] == \
        [("", False, 0x3000), (str(formatted), True, None), (str(raw), True, 0x5000), ("hint", False, 0x100000)]
    assert {info["instId"] for info in listed} == {client.inst_id}
    assert client.call(inst_id, "image_clearMetaInfoList") is None
    assert client.call(inst_id, "image_getMetaInfoList") == []


def test_a_fifo_is_refused_at_once_and_the_simulation_goes_on(testbed, tmp_path):
    client, inst_id = testbed
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    started = client.clock()
    with pytest.raises(OpalError) as refused:
        client.call(inst_id, "image_loadFile", {"path": str(fifo), "rawAddr": 0, "rawSpaceId": RAM}, timeout=10)
    assert refused.value.code == E_error_opening_file
    assert client.clock() - started < 5
    client.call(1, "simulationTime_run")
    wait_until(lambda: client.call(inst_id, "resource_read", {"rscIds": [COUNT_RSC_ID]})["data"][0] > 0, client)
    client.call(1, "simulationTime_stop")


def test_memory_disassembles_as_words(testbed):
    client, inst_id = testbed
    client.call(inst_id, "memory_write", {"spaceId": RAM, "address": 0x6000, "byteWidth": 4, "count": 2,
                                          "data": U64Array([0x2222222211111111])})
    assert client.call(inst_id, "disassembler_getCurrentMode") == "word"
    lines = client.call(inst_id, "disassembler_getDisassembly", {"spaceId": RAM, "address": 0x6000, "count": 8,
                                                                 "mode": "word"})
    assert [(line["addr"], line["disass"]) for line in lines] == \
        [(0x6000, ".word 0x11111111"), (0x6004, ".word 0x22222222"), (0x6008, "")]
    assert client.call(inst_id, "disassembler_disassembleOpcode", {"address": 0, "opcode": U64Array([0xAB]),
                                                                   "mode": "byte"})["disass"] == ".byte 0xab"


def test_a_write_sent_behind_a_disassembly_is_done_after_it(testbed):
    """A write of the disassembled word sent right behind the disassembly,
    without waiting for it, is done after the disassembly's own read: its
    lines show the word as it was, and the answers come in the order sent."""
    client, inst_id = testbed
    word = {"spaceId": RAM, "address": 0x7000, "byteWidth": 4, "count": 1}
    client.call(inst_id, "memory_write", {**word, "data": U64Array([0x11111111])})
    ids = [client.inst_id << 32 | n for n in (1001, 1002)]
    disassemble = request_template(inst_id, "disassembler_getDisassembly",
                                   {"spaceId": RAM, "address": 0x7000, "count": 4, "mode": "word"})
    write = request_template(inst_id, "memory_write", {**word, "data": U64Array([0x99999999])})
    client.connection.send_bytes(with_id(disassemble, ids[0]) + with_id(write, ids[1]))
    answers = [decode(client.connection.receive(60)) for _ in ids]
    assert [answer.id for answer in answers] == ids, "the write was answered before the disassembly"
    assert answers[0].result[0]["disass"] == ".word 0x11111111", "the write came before the disassembly's read"
    assert list(client.call(inst_id, "memory_read", word)["data"]) == [0x99999999]


def test_history_lists_the_last_iterations_and_takes_count_cells(testbed):
    client, inst_id = testbed
    client.call(1, "simulationTime_run")
    wait_until(lambda: client.call(inst_id, "resource_read", {"rscIds": [COUNT_RSC_ID]})["data"][0] >= 16, client)
    client.call(1, "simulationTime_stop")
    count = client.call(inst_id, "resource_read", {"rscIds": [COUNT_RSC_ID]})["data"][0]
    tables = client.call(inst_id, "table_getList")
    assert [(table["name"], table["minIndex"], table["maxIndex"]) for table in tables] == [("history", 0, 15)]
    records = client.call(inst_id, "table_read", {"tableId": 0, "index": 0, "count": 16})["data"]
    latest = records[count % 16]["row"]
    assert (latest["count"], latest["pc"]) == (count, 0x1000 + 4 * (count % 256))
    result = client.call(inst_id, "table_write", {"tableId": 0, "records": [
        {"index": 3, "row": {"count": 77}}, {"index": 4, "row": {"pc": 0}}]})
    assert [(error["index"], error["name"]) for error in result["error"]] == [(4, "pc")]
    assert client.call(inst_id, "table_read", {"tableId": 0, "index": 3})["data"][0]["row"]["count"] == 77
