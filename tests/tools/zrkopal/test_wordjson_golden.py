"""The codec against the golden words that the C++ writer and reader answer
to as well (tests/opal/core/wordjson_golden.txt, read where it lies)."""

import json
import os
import sys
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))

from zrkopal.messages import NO_DATA, ErrorResponse, Notification, Request, Response  # noqa: E402
from zrkopal.wordjson import S64, U64Array, decode, encode  # noqa: E402

GOLDEN = os.path.join(ROOT, "tests", "opal", "core", "wordjson_golden.txt")


def string_value(literal):
    # The file is read as Latin-1, so that each \u00XX escape and each raw
    # byte become one character, and so one byte again here.
    return json.loads(literal).encode("latin-1").decode("utf-8", "surrogateescape")


def message_value(kind, text):
    fields = json.loads(text)
    if kind == "request":
        return Request(fields["id"], fields["target"], fields["method"], fields["params"])
    if kind == "notification":
        return Notification(fields["target"], fields["method"], fields["params"])
    if kind == "response":
        return Response(fields["id"], fields["result"])
    return ErrorResponse(fields["id"], fields["code"], fields["message"], fields.get("data", NO_DATA))


def hex_list(text):
    return [] if text == "-" else [int(word, 16) for word in text.split(",")]


VALUE_OF_KIND = {
    "null": lambda text: None,
    "bool": lambda text: text == "true",
    "u64": int,
    "s64": lambda text: S64(int(text)),
    "double": float,
    "string": string_value,
    "bytes": lambda text: b"" if text == "-" else bytes.fromhex(text),
    "u64array": lambda text: U64Array(hex_list(text)),
    "array": json.loads,
    "object": json.loads,
}


def load_rows():
    rows = []
    with open(GOLDEN, encoding="latin-1") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            kind, value, words = line.split("\t")
            make = VALUE_OF_KIND.get(kind, lambda text: message_value(kind, text))
            rows.append((kind, value, make(value), [int(word, 16) for word in words.split(" ")]))
    return rows


class GoldenWords(unittest.TestCase):
    def test_every_row_encodes_to_its_words_and_reads_back(self):
        rows = load_rows()
        kinds = {kind for kind, *_ in rows}
        self.assertTrue({"array", "object", "request", "notification", "response", "error"} <= kinds)
        for kind, text, value, words in rows:
            with self.subTest(kind=kind, value=text):
                self.assertEqual(encode(value), words)
                decoded = decode(words)
                self.assertEqual(decoded, value)
                # A non-negative s64 in the inline form reads back as a u64.
                reads_unsigned = kind == "s64" and words[0] >> 60 == 0
                self.assertIs(type(decoded), int if reads_unsigned else type(value))
                self.assertEqual(encode(decoded), words)


if __name__ == "__main__":
    unittest.main()
