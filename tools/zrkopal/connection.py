"""The framing of the debug server's TCP stream: 64-bit little-endian words,
each message beginning with its header word, which gives its length. Every
failure names the server's address."""

import select
import socket
import struct
import time

from . import wordjson

# The server's own bound: no message is longer than 8 Mi words (64 MiB).
MAX_MESSAGE_WORDS = 8 << 20
_MIN_WORDS = {wordjson.REQUEST: 4, wordjson.NOTIFICATION: 4, wordjson.RESPONSE: 5}


class ConnectionClosed(ConnectionError):
    """The server closed the connection."""


class ProtocolError(ConnectionError):
    """Bytes from the server that are no message."""


def message_length(header):
    """The message's length in words, checked against the bounds."""
    kind, version, length = header >> 56, (header >> 48) & 0xFF, header & wordjson.LOW48
    if kind not in _MIN_WORDS or version != wordjson.MESSAGE_VERSION:
        raise ProtocolError(f"no message header: 0x{header:016X}")
    if not _MIN_WORDS[kind] <= length <= MAX_MESSAGE_WORDS:
        raise ProtocolError(f"message length {length} out of bounds")
    return length


def _wall_clock(host, port):
    return time.monotonic


_clock_for = _wall_clock
# How long a wait for bytes polls before it reads its clock again.
_CLOCK_LOOKS_EVERY = 0.25


def set_clock(clock_for):
    """Sets what the timeouts of a connection's receive() are read on:
    clock_for(host, port) gives a monotonic clock in seconds for a
    connection to that server (the wall clock by default; a test reads the
    server's own time, which a loaded machine slows as it slows the
    server)."""
    global _clock_for
    _clock_for = clock_for


def endpoint(host, port):
    """host:port, with an IPv6 address in brackets."""
    return f"[{host}]:{port}" if ":" in host else f"{host}:{port}"


class WordConnection:
    def __init__(self, host, port, connect_timeout=10.0):
        self.server = endpoint(host, port)
        try:
            self.sock = socket.create_connection((host, port), timeout=connect_timeout)
        except OSError as error:
            raise ConnectionError(f"cannot connect to {self.server}: {error.strerror or error}") from None
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.clock = _clock_for(host, port)  # what receive()'s timeouts are read on
        self._buffer = bytearray()
        self._answered = False

    def close(self):
        self.sock.close()

    def send(self, words):
        self.send_bytes(struct.pack(f"<{len(words)}Q", *words))

    def send_bytes(self, data):
        """Raw bytes (tests send what no encoder writes)."""
        try:
            self.sock.sendall(data)
        except (BrokenPipeError, ConnectionResetError):
            raise self._closed() from None

    def receive(self, timeout):
        """The words of the next message, or None when none came within
        timeout seconds of the connection's clock (None as timeout waits
        for ever)."""
        deadline = None if timeout is None else self.clock() + timeout
        while True:
            words = self._take_message()
            if words is not None:
                return words
            self.sock.settimeout(timeout)
            if deadline is not None and not self._readable_before(deadline):
                return None
            try:
                chunk = self.sock.recv(1 << 16)
            except socket.timeout:
                return None
            except ConnectionResetError:
                chunk = b""
            if not chunk:
                raise self._closed()
            self._buffer += chunk

    def _readable_before(self, deadline):
        """Whether bytes, or the end, come before the deadline."""
        poller = select.poll()
        poller.register(self.sock, select.POLLIN)
        while True:
            left = deadline - self.clock()
            if poller.poll(max(0.0, min(left, _CLOCK_LOOKS_EVERY)) * 1000):
                return True
            if left <= 0:
                return False

    def _closed(self):
        # A server whose places are all taken closes a new connection at once.
        if self._answered:
            return ConnectionClosed(f"{self.server} closed the connection")
        return ConnectionClosed(f"{self.server} closed the connection without answering "
                                "(a debug server that is full does so)")

    def _take_message(self):
        if len(self._buffer) < 8:
            return None
        try:
            length = message_length(struct.unpack_from("<Q", self._buffer)[0])
        except ProtocolError as error:
            if not self._answered:
                raise ProtocolError(f"{self.server} is not an Opal debug server") from None
            raise ProtocolError(f"{self.server}: {error}") from None
        self._answered = True
        if len(self._buffer) < 8 * length:
            return None
        words = list(struct.unpack_from(f"<{length}Q", self._buffer))
        del self._buffer[:8 * length]
        return words
