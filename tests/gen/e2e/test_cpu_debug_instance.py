"""cpu0's debug-and-trace instance through the Python client, the program
stopped at its start: its memory spaces over the core's debug bus accesses."""

import struct

import pytest

from opal_program import start_opal  # noqa: F401 - start_opal is a fixture
from zrkopal import OpalError, U64Array

CPU0 = "component.ZRK_TQB2_Tessel_Z44_UVO.cpu0"
SECURE, NON_SECURE = 0, 1
RAM = 0x10000010
# Nothing answers there on the board's map: the access aborts.
ABORTING = 0xF0000000


@pytest.fixture
def cpu0(start_opal):
    """A client and cpu0's instance id, the program stopped at its start."""
    opal = start_opal("--debug-start-stopped")
    client = opal.client("e2e.cpu0")
    found = [info for info in client.list_instances() if info["instName"] == CPU0]
    assert len(found) == 1
    return client, found[0]


def read_bytes(client, inst_id, space, address, count):
    words = client.call(inst_id, "memory_read", {"spaceId": space, "address": address, "byteWidth": 1,
                                                   "count": count})["data"]
    return struct.pack(f"<{len(words)}Q", *words)[:count]


def test_memory_spaces_are_the_two_views_and_write_and_read_ram(cpu0):
    client, info = cpu0
    inst_id = info["instId"]
    spaces = client.call(inst_id, "memory_getMemorySpaces")
    assert [(space["spaceId"], space["name"], space["maxAddr"]) for space in spaces] == \
        [(SECURE, "Secure", 0xFFFFFFFF), (NON_SECURE, "Non-secure", 0xFFFFFFFF)]

    written = client.call(inst_id, "memory_write", {"spaceId": SECURE, "address": RAM, "byteWidth": 4,
                                                     "count": 2, "data": U64Array([0x0123456789ABCDEF])})
    assert written == {}
    assert read_bytes(client, inst_id, SECURE, RAM, 8) == struct.pack("<Q", 0x0123456789ABCDEF)

    with pytest.raises(OpalError) as aborted:
        client.call(inst_id, "memory_read", {"spaceId": SECURE, "address": ABORTING, "byteWidth": 4, "count": 1})
    assert aborted.value.code_name == "E_error_memory_abort"
