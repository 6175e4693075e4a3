"""Opal error codes and the error that a failed call raises."""

from .error_codes import CODES
from .messages import NO_DATA

NAMES = {value: name for name, value in CODES.items()}

E_ok = CODES["E_ok"]
E_unknown_instance_id = CODES["E_unknown_instance_id"]
E_function_not_supported_by_instance = CODES["E_function_not_supported_by_instance"]
E_unsupported_argument_value = CODES["E_unsupported_argument_value"]
E_io_error = CODES["E_io_error"]
E_argument_type_mismatch = CODES["E_argument_type_mismatch"]
E_missing_mandatory_argument = CODES["E_missing_mandatory_argument"]
E_internal_error = CODES["E_internal_error"]
E_unknown_instance_name = CODES["E_unknown_instance_name"]


def shown(text):
    """Text from outside (a peer, a user) made safe to print: every
    character that is not printable as it stands is written escaped."""
    return "".join(c if c.isprintable() else repr(c)[1:-1] for c in text)


def code_name(code):
    """The code's name, or the C++ text for a code without one."""
    if code in NAMES:
        return NAMES[code]
    sign = "-" if code < 0 else ""
    return f"(unknown error code {sign}0x{abs(code):04x})"


def _named_argument(data):
    """The argument an error's data names ({"name": ...}), as a suffix."""
    name = data.get("name") if isinstance(data, dict) else None
    return f" (argument '{shown(name)}')" if isinstance(name, str) else ""


class OpalError(Exception):
    """An error answer: code, its name, message and data (NO_DATA when the
    answer carried none)."""

    def __init__(self, code, message, data=NO_DATA):
        self.code = code
        self.code_name = code_name(code)
        self.message = message
        self.data = data
        super().__init__(f"{self.code_name}: {shown(message)}{_named_argument(data)}")
