"""The codec's choices and refusals beyond the golden table."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "tools"))

from zrkopal.wordjson import S64, TypeMismatchError, WordJsonError, decode, encode  # noqa: E402


class Encoding(unittest.TestCase):
    def test_forms_at_their_bounds(self):
        cases = [
            (S64(1 << 60), [0xC100000000000000, 1 << 60]),
            (S64(7), [7]),
            ("a" * 6 + "\x7f", [0x7F61616161616107]),
            ("a" * 255, [0x6161616161616100 + 255] + [0x6161616161616161] * 31),
            ("a" * 256, [0xCC00000000000100] + [0x6161616161616161] * 32),
            ("\u00e9" * 4, [0xCC00000000000008, 0xA9C3A9C3A9C3A9C3]),
        ]
        for value, words in cases:
            with self.subTest(value=value):
                self.assertEqual(encode(value), words)
                self.assertEqual(decode(words), value)
        self.assertIs(type(decode([0xC100000000000000, 1 << 60])), S64)

    def test_text_that_is_not_utf8_keeps_its_bytes(self):
        words = [0x2000000000FFFE02]
        self.assertEqual(encode(decode(words)), words)

    def test_values_without_a_form_are_refused(self):
        for value, error in [(1 << 64, OverflowError), (-(1 << 63) - 1, OverflowError),
                             (S64(1 << 63), OverflowError), ({1: 2}, TypeError), (object(), TypeError)]:
            with self.subTest(value=value):
                self.assertRaises(error, encode, value)


class Decoding(unittest.TestCase):
    def test_the_bare_byte_array_form_reads_as_bytes(self):
        self.assertEqual(decode([0xCB00000000000003, 0x030201]), b"\x01\x02\x03")

    def test_an_object_that_only_looks_like_a_byte_array_stays_an_object(self):
        # "__u8a" holding a U64Array too short for the byte count it gives.
        words = [0xB000000000000006, 1, 0x20006138755F5F05, 0x8000000000000002, 0xCB00000000000009, 0]
        self.assertEqual(decode(words), {"__u8a": [0xCB00000000000009, 0]})

    def test_malformed_words_are_refused_with_the_readers_texts(self):
        request = [0xE020000000000006, 1, 0, 0x2000000000006D01, 0xB000000000000002, 0]
        cases = [
            ([], WordJsonError, "Out of data."),
            ([0xC000000000000000], WordJsonError, "Out of data."),
            ([0xCC00000000000009, 0], WordJsonError, "Out of data."),
            ([0xC9FFFFFFFFFFFFFF], WordJsonError, "Invalid MSB8 in uint64_t 0xC9FFFFFFFFFFFFFF."),
            ([0x9000000000000000], WordJsonError, "Invalid MSB4 in uint64_t 0x9000000000000000."),
            ([0xA000000000000003, 2, 1], WordJsonError, "Malformatted array."),
            ([0xA000000000000001, 0], WordJsonError, "Malformatted array."),
            ([0xB000000000000005, 0, 0], WordJsonError, "Object length exceeds data length."),
            ([0xB000000000000004, 1, 5, 5], WordJsonError, "Member name is not a string."),
            ([0xCD00000000000001], TypeMismatchError, "Got non-Null value when expecting Null."),
            ([0xCE00000000000001], TypeMismatchError, "Cannot convert value to bool."),
            ([0xE021000000000006] + request[1:], WordJsonError, "Unrecognised JSON-RPC version"),
            ([0xE020000000000003] + request[1:], WordJsonError, "Malformatted request."),
            ([0xE020000000000007] + request[1:], WordJsonError, "Request length exceeds data length."),
            (request[:4] + [5, 0], TypeMismatchError, "Expected object."),
            ([0xE220000000000004, 0, 0, 0, 0], WordJsonError, "Malformatted response."),
            ([0xE220000000000005, 0, 0, 1, 5], TypeMismatchError, "Value is not a string."),
            ([5, 6], WordJsonError, "Words left after the value."),
        ]
        for words, error, text in cases:
            with self.subTest(words=[hex(w) for w in words]):
                with self.assertRaises(error) as raised:
                    decode(words)
                self.assertEqual(str(raised.exception), text)

    def test_nesting_is_bounded_both_ways(self):
        deep, words = [], [0xA000000000000002, 0]
        for _ in range(256):
            deep, words = [deep], [0xA000000000000000 + len(words) + 2, 1] + words
        for run in (lambda: encode(deep), lambda: decode(words)):
            with self.assertRaises(WordJsonError) as raised:
                run()
            self.assertEqual(str(raised.exception), "Containers nest too deep.")
        self.assertEqual(decode(words[2:]), deep[0])


if __name__ == "__main__":
    unittest.main()
