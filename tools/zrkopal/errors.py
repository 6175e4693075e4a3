"""Opal error codes, read from the C++ table of the source tree that holds
this package, and the error that a failed call raises."""

import os
import re

from .messages import NO_DATA

_TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "opal", "core",
                      "opal_error_codes.def")
_ENTRY = re.compile(r"^OPAL_ERROR_CODE\((\w+),\s*(-?(?:0x[0-9A-Fa-f]+|\d+))\)", re.MULTILINE)

with open(_TABLE, encoding="utf-8") as _f:
    CODES = {name: int(value, 0) for name, value in _ENTRY.findall(_f.read())}
NAMES = {value: name for name, value in CODES.items()}

E_ok = CODES["E_ok"]
E_unknown_instance_id = CODES["E_unknown_instance_id"]
E_function_not_supported_by_instance = CODES["E_function_not_supported_by_instance"]
E_unsupported_argument_value = CODES["E_unsupported_argument_value"]
E_io_error = CODES["E_io_error"]
E_argument_type_mismatch = CODES["E_argument_type_mismatch"]
E_missing_mandatory_argument = CODES["E_missing_mandatory_argument"]
E_internal_error = CODES["E_internal_error"]


def code_name(code):
    """The code's name, or the C++ text for a code without one."""
    if code in NAMES:
        return NAMES[code]
    sign = "-" if code < 0 else ""
    return f"(unknown error code {sign}0x{abs(code):04x})"


class OpalError(Exception):
    """An error answer: code, its name, message and data (NO_DATA when the
    answer carried none)."""

    def __init__(self, code, message, data=NO_DATA):
        self.code = code
        self.code_name = code_name(code)
        self.message = message
        self.data = data
        super().__init__(f"{self.code_name}: {message}")
