"""The functions every instance answers, served by the client as the C++
instances serve them: "instance_ping", "instance_ping2" (which pings its
caller back) and "instance_getProperties"."""

import os

from . import errors
from .errors import OpalError
from .messages import Request
from .wordjson import MASK64, S64, U64Array, encode

# The bounds of one "instance_ping2": a chain as deep as "recursive" between
# two instances, and "nCalls" pings back to the caller.
MAX_PING_RECURSION = 16
MAX_PING_CALLS = 100000


def _type_number(value):
    """The Opal type of a value of the codec (Null 0 .. Message 10)."""
    if value is None:
        return 0
    if isinstance(value, bool):
        return 1
    if isinstance(value, int):
        return 3 if isinstance(value, S64) or value < 0 else 2
    kinds = ((float, 4), (str, 5), ((bytes, bytearray), 6), (U64Array, 7), ((list, tuple), 8), (dict, 9))
    return next((number for kind, number in kinds if isinstance(value, kind)), 10)


def same_payload(sent, received):
    """Same type and value: doubles unless one is less or greater than the
    other, everything else by its encoding."""
    if _type_number(sent) != _type_number(received):
        return False
    if isinstance(sent, float):
        return not (sent < received or sent > received)
    return encode(sent) == encode(received)


def _u64_argument(params, name):
    """An optional NumberU64 argument; None when absent."""
    value = params.get(name)
    if value is None and name not in params:
        return None
    if not isinstance(value, int) or value < 0:
        raise OpalError(errors.E_argument_type_mismatch, "Argument type mismatch.", {"name": name})
    return int(value)


def _check_bound(name, value, limit):
    if value is not None and value > limit:
        raise OpalError(errors.E_unsupported_argument_value, f"{name} must not exceed {limit}")


def instance_ping(client, params, message):
    return params.get("payload")


def instance_ping2(client, params, message):
    payload = params.get("payload")
    recursive = _u64_argument(params, "recursive")
    n_calls = _u64_argument(params, "nCalls")
    seq_nr = _u64_argument(params, "seqNr")
    _check_bound("recursive", recursive, MAX_PING_RECURSION)
    _check_bound("nCalls", n_calls, MAX_PING_CALLS)
    calls_ok, failures = None, U64Array()
    if recursive:
        calls_ok = 0
        callee = message.id >> 32 if isinstance(message, Request) else 0
        for i in range(n_calls if recursive == 1 and n_calls is not None else 1):
            inner = {"payload": payload} if "payload" in params else {}
            if recursive >= 2:
                inner["recursive"] = recursive - 1
                if n_calls is not None:
                    inner["nCalls"] = n_calls
            if seq_nr is not None:
                inner["seqNr"] = i
            try:
                answer, code = client.call(callee, "instance_ping2", inner), 0
            except OpalError as error:
                answer, code = {}, error.code
            if isinstance(answer, dict):
                calls_ok += answer.get("numCallsOk", 0)
            echoed = answer.get("payload") if isinstance(answer, dict) else None
            if not same_payload(payload, echoed):
                failures.append(errors.E_io_error)
            elif code:
                failures.append(code & MASK64)
            else:
                calls_ok += 1
    result = {} if payload is None else {"payload": payload}
    if seq_nr is not None:
        result["seqNr"] = seq_nr
    if recursive is not None:
        result["recursive"] = recursive
    if calls_ok is not None:
        result["numCallsOk"] = calls_ok
    if failures:
        result["errors"] = failures
    return result


def instance_getProperties(client, params, message):
    # In the C++ instances' order: the names sorted.
    return {"instId": client.inst_id, "instName": client.inst_name, "opalWordJsonVersion": S64(1),
            "pid": os.getpid()}


BUILTIN_FUNCTIONS = {
    "instance_ping": instance_ping,
    "instance_ping2": instance_ping2,
    "instance_getProperties": instance_getProperties,
}
