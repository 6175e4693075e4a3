"""cpu0's debug-and-trace instance through the Python client, the program
stopped at its start: its registers as resources, its memory spaces over the
core's debug bus accesses, and ELF images loaded into it, from which it
boots."""

import struct

import pytest

from opal_program import start_opal, wait_until  # noqa: F401 - start_opal is a fixture
from zrkopal import ImagePullServer, OpalError, U64Array, load_image_pull

CPU0 = "component.ZRK_TQB2_Tessel_Z44_UVO.cpu0"
SECURE, NON_SECURE = 0, 1
# cpu0's vector table sits at INITSVTOR's default, in the board's code memory.
TABLE = 0x10000000
# Nothing answers there on the board's map: the access aborts.
ABORTING = 0xF0000000
# The board's timer 0 (platform type 0): its reload register takes only words.
TIMER0_RELOAD = 0x50000008
# The end of the board's code memory, where nothing answers.
RAM_END = 0x10800000


class Cpu0:
    """A client of the program and cpu0's instance on it."""

    def __init__(self, opal):
        self.client = opal.client("e2e.cpu0")
        found = [info for info in self.client.list_instances() if info["instName"] == CPU0]
        assert len(found) == 1
        self.info = found[0]
        self.inst_id = self.info["instId"]
        self.rsc_ids = {resource["name"]: resource["rscId"]
                        for resource in self.call("resource_getList")}

    def call(self, method, params=None):
        return self.client.call(self.inst_id, method, params)

    def read(self, name):
        return self.call("resource_read", {"rscIds": [self.rsc_ids[name]]})["data"][0]

    def write(self, name, value):
        return self.call("resource_write", {"rscIds": [self.rsc_ids[name]], "data": [value]})

    def read_bytes(self, space, address, count):
        words = self.call("memory_read", {"spaceId": space, "address": address, "byteWidth": 1,
                                          "count": count})["data"]
        return struct.pack(f"<{len(words)}Q", *words)[:count]


@pytest.fixture
def cpu0(start_opal):
    return Cpu0(start_opal("--debug-start-stopped"))


def refusal(call):
    with pytest.raises(OpalError) as raised:
        call()
    return raised.value.code_name


def elf_image(address, data):
    """A 32-bit little-endian executable with one segment of data at address."""
    header_size, segment_size = 52, 32
    offset = header_size + segment_size
    header = struct.pack("<4sBBBB8xHHIIIIIHHHHHH", b"\x7fELF", 1, 1, 1, 0, 2, 40, 1, 0, header_size, 0, 0,
                         header_size, segment_size, 1, 0, 0, 0)
    segment = struct.pack("<8I", 1, offset, address, address, len(data), len(data), 5, 4)
    return header + segment + data


def test_cpu0_is_listed_and_shows_its_registers(cpu0):
    assert cpu0.info["properties"]["executesSoftware"] == 1
    groups = [group["name"] for group in cpu0.call("resource_getListOfResourceGroups")]
    assert groups == ["Core", "Interrupts", "Status"]
    assert cpu0.read("R14") == 0xFFFFFFFF
    assert cpu0.write("R0", 0x12345678) == {}
    assert cpu0.read("R0") == 0x12345678
    # A read-only register refuses the write and keeps its value.
    state = cpu0.read("STATE")
    assert cpu0.write("STATE", 2)["error"][1] == 0xE138
    assert cpu0.read("STATE") == state


def test_memory_spaces_are_the_two_views_and_write_and_read_ram(cpu0):
    spaces = cpu0.call("memory_getMemorySpaces")
    assert [(space["spaceId"], space["name"], space["maxAddr"]) for space in spaces] == \
        [(SECURE, "Secure", 0xFFFFFFFF), (NON_SECURE, "Non-secure", 0xFFFFFFFF)]

    written = cpu0.call("memory_write", {"spaceId": SECURE, "address": TABLE + 0x10, "byteWidth": 4,
                                         "count": 2, "data": U64Array([0x0123456789ABCDEF])})
    assert written == {}
    assert cpu0.read_bytes(SECURE, TABLE + 0x10, 8) == struct.pack("<Q", 0x0123456789ABCDEF)

    assert refusal(lambda: cpu0.call("memory_read", {"spaceId": SECURE, "address": ABORTING, "byteWidth": 4,
                                                     "count": 1})) == "E_error_memory_abort"

    # Each element goes out in its width: a word-only register takes a word
    # and refuses a byte. The board's timer 0 reload register.
    assert cpu0.call("memory_write", {"spaceId": SECURE, "address": TIMER0_RELOAD, "byteWidth": 4, "count": 1,
                                      "data": U64Array([0x1234])}) == {}
    assert cpu0.call("memory_read", {"spaceId": SECURE, "address": TIMER0_RELOAD, "byteWidth": 4,
                                     "count": 1})["data"] == [0x1234]
    assert refusal(lambda: cpu0.call("memory_write", {"spaceId": SECURE, "address": TIMER0_RELOAD, "byteWidth": 1,
                                                      "count": 1, "data": U64Array([0x56])})) == \
        "E_error_memory_abort"
    # Of a run of words, only the one at the hole after the RAM fails.
    written = cpu0.call("memory_write", {"spaceId": SECURE, "address": RAM_END - 4, "byteWidth": 4, "count": 2,
                                         "data": U64Array([0x1111111122222222])})
    assert written == {"error": [RAM_END, 0xE142]}


def test_image_errors(cpu0, tmp_path):
    assert refusal(lambda: cpu0.call("image_loadFile", {"path": str(tmp_path / "missing.elf")})) == \
        "E_error_opening_file"
    assert refusal(lambda: cpu0.call("image_loadData", {"data": b"not an image"})) == "E_unknown_image_format"


@pytest.mark.parametrize("how", ["loadFile", "loadData", "loadDataPull"])
def test_cpu0_boots_from_a_loaded_image(start_opal, tmp_path, how):
    opal = start_opal("--debug-start-stopped")
    cpu0 = Cpu0(opal)
    stack, reset = 0x38001000, 0x10000101
    payload = struct.pack("<2I", stack, reset) + bytes(range(8, 0x20))
    image = tmp_path / "boot.elf"
    image.write_bytes(elf_image(TABLE, payload))
    if how == "loadFile":
        assert cpu0.call("image_loadFile", {"path": str(image)}) is None
    elif how == "loadData":
        assert cpu0.call("image_loadData", {"data": image.read_bytes()}) is None
    else:
        assert load_image_pull(cpu0.client, ImagePullServer(cpu0.client), cpu0.inst_id, str(image)) is None
    assert cpu0.read_bytes(SECURE, TABLE + 0x10, 16) == payload[0x10:0x20]

    # The core leaves reset when the run starts: it fetches from the image.
    cpu0.client.call(1, "simulationTime_run")
    wait_until(lambda: cpu0.read("STATE") == 1, cpu0.client)
    cpu0.client.call(1, "simulationTime_stop")
    assert cpu0.read("R13") == stack
    assert cpu0.read("R15") == reset & ~1


# The board's RAM at 0x21000000 (platform type 0), after a hole.
RAM_AFTER_HOLE = 0x21000000


def test_a_raw_load_across_a_hole_writes_every_byte_it_can(cpu0):
    """A 256 KiB raw load that starts 256 bytes before the RAM: the bytes in
    the hole fail, every one after them is written, and the answer says the
    data was written in part, with the code of the first failed element."""
    image = bytes((7 * n + 1) & 0xFF for n in range(256 << 10))
    start = RAM_AFTER_HOLE - 256
    with pytest.raises(OpalError) as raised:
        cpu0.call("image_loadData", {"data": image, "rawAddr": start, "rawSpaceId": SECURE})
    assert raised.value.code_name == "E_error_memory_abort"
    assert raised.value.message == "Failed to write all the data in memory"
    assert cpu0.read_bytes(SECURE, RAM_AFTER_HOLE, len(image) - 256) == image[256:], \
        "the RAM does not hold the 261,888 bytes after the hole"
