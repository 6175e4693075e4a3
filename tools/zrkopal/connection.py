"""The framing of the debug server's TCP stream: 64-bit little-endian words,
each message beginning with its header word, which gives its length."""

import socket
import struct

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


class WordConnection:
    def __init__(self, host, port, connect_timeout=10.0):
        self.sock = socket.create_connection((host, port), timeout=connect_timeout)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self._buffer = bytearray()

    def close(self):
        self.sock.close()

    def send(self, words):
        self.sock.sendall(struct.pack(f"<{len(words)}Q", *words))

    def send_bytes(self, data):
        """Raw bytes, for tests that send what no encoder writes."""
        self.sock.sendall(data)

    def receive(self, timeout):
        """The words of the next message, or None when none came in time
        (None as timeout waits for ever)."""
        while True:
            words = self._take_message()
            if words is not None:
                return words
            self.sock.settimeout(timeout)
            try:
                chunk = self.sock.recv(1 << 16)
            except socket.timeout:
                return None
            if not chunk:
                raise ConnectionClosed("the server closed the connection")
            self._buffer += chunk

    def _take_message(self):
        if len(self._buffer) < 8:
            return None
        length = message_length(struct.unpack_from("<Q", self._buffer)[0])
        if len(self._buffer) < 8 * length:
            return None
        words = list(struct.unpack_from(f"<{length}Q", self._buffer))
        del self._buffer[:8 * length]
        return words
