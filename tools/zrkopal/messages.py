"""The three message kinds of the Opal interface, as values of the codec."""

from dataclasses import dataclass, field
from typing import Any


class _NoData:
    """The data of an error response that carries none."""

    def __repr__(self):
        return "NO_DATA"


NO_DATA = _NoData()


@dataclass
class Request:
    """A call that expects one response; the id holds the caller's instId in
    its upper 32 bits. The params do not repeat "instId": the encoder writes
    it first, with the target."""
    id: int
    target: int
    method: str
    params: dict = field(default_factory=dict)


@dataclass
class Notification:
    """A call without a response."""
    target: int
    method: str
    params: dict = field(default_factory=dict)


@dataclass
class Response:
    """A success response; caller defaults to the upper 32 bits of the id."""
    id: int
    result: Any = None
    caller: int = None

    def __post_init__(self):
        if self.caller is None:
            self.caller = self.id >> 32


@dataclass
class ErrorResponse:
    """An error response: code, message and, when given, data."""
    id: int
    code: int
    message: str
    data: Any = NO_DATA
    caller: int = None

    def __post_init__(self):
        if self.caller is None:
            self.caller = self.id >> 32


MESSAGE_TYPES = (Request, Notification, Response, ErrorResponse)
