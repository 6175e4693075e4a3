"""The client's "instance_ping2": whom it calls back, how often, and what it
counts, with a fake client whose calls answer from a script."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "tools"))

from zrkopal import errors  # noqa: E402
from zrkopal.builtins import instance_ping2  # noqa: E402
from zrkopal.errors import OpalError  # noqa: E402
from zrkopal.messages import Notification, Request  # noqa: E402
from zrkopal.wordjson import S64, U64Array  # noqa: E402

CALLER = 7


class FakeClient:
    """Records each call; answers with answer(params), which may raise."""

    def __init__(self, answer=lambda params: params):
        self.calls, self.answer = [], answer

    def call(self, target, method, params):
        self.calls.append((target, method, params))
        return self.answer(params)


def ping2(params, client=None, message=None):
    client = client or FakeClient()
    message = message or Request(CALLER << 32 | 1, 9, "instance_ping2", params)
    return instance_ping2(client, params, message), client.calls


def refuse(params):
    raise OpalError(errors.E_unknown_instance_id, "gone")


class Ping2(unittest.TestCase):
    def test_calls_back_the_caller_by_the_counting_rules(self):
        cases = [
            # params, calls made (their params), result
            ({"recursive": 1, "nCalls": 3, "payload": "p"},
             [{"payload": "p"}] * 3, {"payload": "p", "recursive": 1, "numCallsOk": 3}),
            ({"recursive": 0, "nCalls": 3}, [], {"recursive": 0}),
            ({"recursive": 1, "nCalls": 0}, [], {"recursive": 1, "numCallsOk": 0}),
            ({"recursive": 2, "nCalls": 2, "seqNr": 5},
             [{"recursive": 1, "nCalls": 2, "seqNr": 0}], {"seqNr": 5, "recursive": 2, "numCallsOk": 1}),
            ({"recursive": 1, "seqNr": 4}, [{"seqNr": 0}], {"seqNr": 4, "recursive": 1, "numCallsOk": 1}),
            ({"payload": [1, 2]}, [], {"payload": [1, 2]}),
        ]
        for params, calls, result in cases:
            with self.subTest(params=params):
                answered, made = ping2(params)
                self.assertEqual(made, [(CALLER, "instance_ping2", inner) for inner in calls])
                self.assertEqual(answered, result)

    def test_inner_counts_add_up_and_failures_are_listed(self):
        answers = iter([
            lambda params: {"payload": S64(3), "numCallsOk": 4},  # good, with 4 of its own
            lambda params: {"payload": 3},  # a NumberU64: another type
            refuse,  # no payload comes back either
        ])
        client = FakeClient(lambda params: next(answers)(params))
        result, _ = ping2({"recursive": 1, "nCalls": 3, "payload": S64(3)}, client)
        self.assertEqual(result["numCallsOk"], 5)
        self.assertEqual(result["errors"], U64Array([errors.E_io_error, errors.E_io_error]))

        # Without a payload sent, the missing one matches: the code is listed.
        result, _ = ping2({"recursive": 1}, FakeClient(refuse))
        self.assertEqual(result["errors"], [errors.E_unknown_instance_id])

    def test_a_notification_pings_instance_0(self):
        _, made = ping2({"recursive": 1}, message=Notification(9, "instance_ping2", {}))
        self.assertEqual(made[0][0], 0)

    def test_bounds_refuse_unbounded_chains(self):
        for params, text in [({"recursive": 17}, "recursive must not exceed 16"),
                             ({"recursive": 1, "nCalls": 100001}, "nCalls must not exceed 100000")]:
            with self.subTest(params=params):
                with self.assertRaises(OpalError) as raised:
                    ping2(params)
                self.assertEqual((raised.exception.code, raised.exception.message),
                                 (errors.E_unsupported_argument_value, text))
        _, made = ping2({"recursive": 16, "nCalls": 100000})
        self.assertEqual(len(made), 1)

    def test_a_negative_count_is_a_type_mismatch(self):
        with self.assertRaises(OpalError) as raised:
            ping2({"recursive": -1})
        self.assertEqual(raised.exception.code, errors.E_argument_type_mismatch)


if __name__ == "__main__":
    unittest.main()
