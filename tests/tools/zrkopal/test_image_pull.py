"""The client side of a pulled image: chunks of tagged files served as
image_loadDataRead answers them, with the C++ add-on's answers and bounds."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "tools"))

from zrkopal import errors  # noqa: E402
from zrkopal.errors import OpalError  # noqa: E402
from zrkopal.image_pull import ImagePullServer, load_image_pull  # noqa: E402

TEN = bytes(range(10, 20))


class FakeClient:
    """Keeps the served functions; call answers through them as a target
    that pulls would."""

    def __init__(self):
        self.functions = {}

    def serve(self, method, handler):
        self.functions[method] = handler

    def read(self, **params):
        return self.functions["image_loadDataRead"](self, params, None)["data"]

    def call(self, target, method, params, timeout=None):
        self.pulled = self.read(tag=params["tag"], position=0, size=0x100000)
        self.read(tag=params["tag"], position=0, size=0, end=True)


class ImagePullServerTest(unittest.TestCase):
    def setUp(self):
        handle, self.path = tempfile.mkstemp()
        os.write(handle, TEN)
        os.close(handle)
        self.client = FakeClient()
        self.server = ImagePullServer(self.client)

    def tearDown(self):
        self.server.close()
        os.unlink(self.path)

    def refused(self, code, message, **params):
        with self.assertRaises(OpalError) as refusal:
            self.client.read(**params)
        self.assertEqual((refusal.exception.code, refusal.exception.message), (code, message))

    def test_chunks_of_a_tagged_file(self):
        tag = self.server.open_image(self.path)
        cases = [
            (dict(position=0, size=0x100000), TEN),
            (dict(position=4, size=3), TEN[4:7]),
            (dict(position=10, size=5), b""),
            (dict(position=100, size=5), b""),
            (dict(position=0, size=0), b""),
            (dict(position=2, size=5, end=1), TEN[2:7]),
        ]
        for params, expected in cases:
            self.assertEqual(self.client.read(tag=tag, **params), expected, params)
        self.refused(errors.E_io_error, "Failed to read data", tag=tag, position=0, size=1)

    def test_refusals(self):
        tag = self.server.open_image(self.path)
        self.refused(errors.CODES["E_data_size_error"], "Failed to read data", tag=tag, position=0, size=0x100001)
        self.refused(errors.E_io_error, "Failed to read data", tag=tag, position=1 << 63, size=1)
        self.refused(errors.E_io_error, "Failed to read data", tag=tag + 1, position=0, size=1)
        for end in (2, "true"):
            self.refused(errors.E_argument_type_mismatch, "Cannot convert value to bool.", tag=tag, position=0,
                         size=0, end=end)
        self.refused(errors.E_missing_mandatory_argument, "Missing mandatory argument.", tag=tag, size=0)
        self.assertTrue(self.server.is_open(tag))

    def test_tags_are_never_reused(self):
        first, second = self.server.open_image(self.path), self.server.open_image(self.path)
        self.client.read(tag=first, position=0, size=0, end=True)
        self.assertEqual((first, second, self.server.open_image(self.path)), (0, 1, 2))
        self.assertEqual(self.client.read(tag=second, position=0, size=1), TEN[:1])

    def test_a_pull_is_served_and_its_file_closed(self):
        load_image_pull(self.client, self.server, 2, self.path, path="hint")
        self.assertEqual(self.client.pulled, TEN)
        self.assertFalse(self.server.is_open(0))


if __name__ == "__main__":
    unittest.main()
