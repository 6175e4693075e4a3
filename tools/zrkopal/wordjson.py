"""WordJSON: Opal values and messages as 64-bit words.

Python values map to the encoding as follows: None is Null, bool Boolean, a
non-negative int NumberU64 and a negative int NumberS64 (each in its
shortest form), S64 a NumberS64 that is not negative, float NumberDouble,
str String (UTF-8; bytes that are not UTF-8 travel as surrogate escapes),
bytes the "__u8a" ByteArray, U64Array a word array, list and tuple Array,
dict Object (members in insertion order) and the classes of messages.py the
three message kinds. The encoder writes the words the C++ writer writes; the
decoder accepts what the C++ reader accepts and refuses the rest with the
reader's texts.
"""

import struct

from .messages import NO_DATA, ErrorResponse, Notification, Request, Response

MASK64 = (1 << 64) - 1
INLINE_LIMIT = 1 << 60

NULL = 0xCD00000000000000
FALSE = 0xCE00000000000000
TRUE = 0xCF00000000000000
U64_HEADER = 0xC000000000000000
S64_HEADER = 0xC100000000000000
DOUBLE_HEADER = 0xCA00000000000000
BYTES_HEADER = 0xCB00000000000000
LONG_STRING_HEADER = 0xCC00000000000000
SHORT_STRING_HEADER = 0x2000000000000000
U64_ARRAY_HEADER = 0x8000000000000000
ARRAY_HEADER = 0xA000000000000000
OBJECT_HEADER = 0xB000000000000000
REQUEST = 0xE0
NOTIFICATION = 0xE1
RESPONSE = 0xE2
MESSAGE_VERSION = 0x20
MAX_MESSAGE_WORDS = (1 << 48) - 1
BYTE_ARRAY_KEY = 0x20006138755F5F05  # "__u8a"
LOW48 = (1 << 48) - 1
LOW56 = (1 << 56) - 1
# Containers nest at most this deep when decoded, as in JSON text.
MAX_NESTING = 256


class S64(int):
    """An int that travels as NumberS64 even when it is not negative."""

    def __repr__(self):
        return f"S64({int(self)})"


class U64Array(list):
    """A list of 64-bit words that travels as one U64Array."""

    def __repr__(self):
        return f"U64Array({list.__repr__(self)})"


class WordJsonError(ValueError):
    """Words that are no valid encoding (the reader's encoding errors)."""


class TypeMismatchError(WordJsonError):
    """A value of a kind the reader refuses where it stands."""


# ---------------------------------------------------------------- encoding

def message_header(kind, total_words):
    """The header word of a message of total_words words, header included."""
    if total_words > MAX_MESSAGE_WORDS:
        raise OverflowError("WordJSON encoding error: message too large")
    return kind << 56 | MESSAGE_VERSION << 48 | total_words


def pack_bytes(data):
    """The bytes eight to a word, lowest first, the last word zero-padded."""
    padded = bytes(data) + b"\0" * (-len(data) % 8)
    return list(struct.unpack(f"<{len(padded) // 8}Q", padded))


def unpack_bytes(words, length):
    return struct.pack(f"<{len(words)}Q", *words)[:length]


def fits_short_form(data):
    return len(data) < 7 or (len(data) <= 255 and 0x20 <= data[6] <= 0x7F)


def encode(value):
    """The words of one value or message."""
    out = []
    _write_value(out, value, 0)
    return out


def _check_word(word):
    if not 0 <= word <= MASK64:
        raise OverflowError(f"{word} does not fit a word")
    return word


def _write_u64(out, value):
    if _check_word(value) < INLINE_LIMIT or value >= 0xF000000000000000:
        out.append(value)
    else:
        out += [U64_HEADER, value]


def _write_s64(out, value):
    if not -(1 << 63) <= value < 1 << 63:
        raise OverflowError(f"{value} does not fit NumberS64")
    if -INLINE_LIMIT <= value < INLINE_LIMIT:
        out.append(value & 0x1FFFFFFFFFFFFFFF if value < 0 else value)
    else:
        out += [S64_HEADER, value & MASK64]


def _write_string(out, text):
    data = text.encode("utf-8", "surrogateescape")
    if fits_short_form(data):
        words = pack_bytes(bytes([len(data)]) + data)
        if len(data) < 7:
            words[0] += SHORT_STRING_HEADER
        out += words
    else:
        out.append(LONG_STRING_HEADER + len(data))
        out += pack_bytes(data)


def _write_bytes(out, data):
    words = pack_bytes(data)
    out += [OBJECT_HEADER + len(words) + 5, 1, BYTE_ARRAY_KEY, U64_ARRAY_HEADER + len(words) + 1,
            BYTES_HEADER + len(data)]
    out += words


def _write_u64_array(out, words):
    out.append(U64_ARRAY_HEADER + len(words))
    out += [_check_word(word) for word in words]


def _write_members(out, members, depth):
    for name, value in members:
        if not isinstance(name, str):
            raise TypeError(f"Object member names are strings, not {type(name).__name__}")
        _write_string(out, name)
        _write_value(out, value, depth)


def _check_nesting(depth):
    """A container or message at this depth, whose contents lie one deeper."""
    if depth >= MAX_NESTING:
        raise WordJsonError("Containers nest too deep.")


def _open_container(out, count, depth):
    """Appends the header's place and the count; returns the header's index."""
    _check_nesting(depth)
    out += [0, count]
    return len(out) - 2


def _close_container(out, start, header):
    out[start] = header + len(out) - start


def _write_request(out, kind, request_id, target, method, params, depth):
    start = len(out)
    out += [0, _check_word(request_id), _check_word(target)]
    _write_string(out, method)
    params_start = _open_container(out, 1 + len(params), depth)
    _write_members(out, [("instId", target)] + list(params.items()), depth + 1)
    _close_container(out, params_start, OBJECT_HEADER)
    out[start] = message_header(kind, len(out) - start)


def _error_code_word(code):
    """The 32-bit error code sign-extended to 64 bits."""
    signed = ((code & 0xFFFFFFFF) ^ 0x80000000) - 0x80000000
    return signed & MASK64


def _write_response(out, response, depth):
    _check_nesting(depth)
    start = len(out)
    if isinstance(response, Response):
        out += [0, _check_word(response.id), _check_word(response.caller), 0]
        _write_value(out, response.result, depth + 1)
    else:
        out += [0, _check_word(response.id), _check_word(response.caller), _error_code_word(response.code)]
        _write_string(out, response.message)
        if response.data is not NO_DATA:
            _write_value(out, response.data, depth + 1)
    out[start] = message_header(RESPONSE, len(out) - start)


def _write_value(out, value, depth):
    if value is None:
        out.append(NULL)
    elif isinstance(value, bool):
        out.append(TRUE if value else FALSE)
    elif isinstance(value, S64):
        _write_s64(out, value)
    elif isinstance(value, int):
        (_write_u64 if value >= 0 else _write_s64)(out, value)
    elif isinstance(value, float):
        out += [DOUBLE_HEADER, struct.unpack("<Q", struct.pack("<d", value))[0]]
    elif isinstance(value, str):
        _write_string(out, value)
    elif isinstance(value, (bytes, bytearray)):
        _write_bytes(out, value)
    elif isinstance(value, U64Array):
        _write_u64_array(out, value)
    elif isinstance(value, (list, tuple)):
        start = _open_container(out, len(value), depth)
        for item in value:
            _write_value(out, item, depth + 1)
        _close_container(out, start, ARRAY_HEADER)
    elif isinstance(value, dict):
        start = _open_container(out, len(value), depth)
        _write_members(out, value.items(), depth + 1)
        _close_container(out, start, OBJECT_HEADER)
    elif isinstance(value, Request):
        _write_request(out, REQUEST, value.id, value.target, value.method, value.params, depth)
    elif isinstance(value, Notification):
        _write_request(out, NOTIFICATION, 0, value.target, value.method, value.params, depth)
    elif isinstance(value, (Response, ErrorResponse)):
        _write_response(out, value, depth)
    else:
        raise TypeError(f"{type(value).__name__} has no WordJSON form")


# ---------------------------------------------------------------- decoding

def decode(words):
    """The one value or message that the words hold, all of them."""
    reader = _Reader(words, 0, len(words))
    value = reader.value(0)
    if reader.pos != len(words):
        raise WordJsonError("Words left after the value.")
    return value


def _signed(word):
    return word - (1 << 64) if word >> 63 else word


class _Reader:
    def __init__(self, words, pos, end):
        self.words, self.pos, self.end = words, pos, end

    def need(self, count):
        if count > self.end - self.pos:
            raise WordJsonError("Out of data.")

    def header(self):
        self.need(1)
        return self.words[self.pos]

    def take(self, count):
        self.need(count)
        self.pos += count
        return self.words[self.pos - count:self.pos]

    def string(self, member_name=False):
        header = self.header()
        if 0x2 <= header >> 60 <= 0x7:
            length = header & 0xFF
            data = unpack_bytes(self.take(length // 8 + 1), length + 1)[1:]
        elif header >> 56 == 0xCC:
            length = header & LOW56
            data = unpack_bytes(self.take((length + 7) // 8 + 1)[1:], length)
        elif member_name:
            raise WordJsonError("Member name is not a string.")
        else:
            raise TypeMismatchError("Value is not a string.")
        return data.decode("utf-8", "surrogateescape")

    def scope(self, total, kind):
        """A reader over the container at the position, which moves past it."""
        if self.end - self.pos < 2:
            raise WordJsonError("Out of data.")
        if total > self.end - self.pos:
            raise WordJsonError(f"{kind} length exceeds data length.")
        if total < 2:
            raise WordJsonError(f"Malformatted {kind.lower()}.")
        inner = _Reader(self.words, self.pos + 2, self.pos + total)
        self.pos += total
        return inner

    def value(self, depth):
        header = self.header()
        nibble, top = header >> 60, header >> 56
        if nibble in (0x0, 0xF):
            self.pos += 1
            return header
        if nibble == 0x1:
            self.pos += 1
            return S64(_signed(header | 0xF000000000000000))
        if 0x2 <= nibble <= 0x7 or top == 0xCC:
            return self.string()
        if top in (0xA0, 0xB0, REQUEST, NOTIFICATION, RESPONSE):
            _check_nesting(depth)
        if top == 0x80:
            return U64Array(self.take((header & LOW56) + 1)[1:])
        if top == 0xA0:
            return self.array(header, depth + 1)
        if top == 0xB0:
            return self.byte_array_object() if self.at_byte_array_object() else self.object(header, depth + 1)
        if top in (0xC0, 0xC1, 0xCA):
            word = self.take(2)[1]
            if top == 0xC0:
                return word
            if top == 0xC1:
                return S64(_signed(word))
            return struct.unpack("<d", struct.pack("<Q", word))[0]
        if top == 0xCB:
            length = header & LOW56
            return unpack_bytes(self.take((length + 7) // 8 + 1)[1:], length)
        if top == 0xCD:
            if header != NULL:
                raise TypeMismatchError("Got non-Null value when expecting Null.")
            self.pos += 1
            return None
        if top in (0xCE, 0xCF):
            if header not in (FALSE, TRUE):
                raise TypeMismatchError("Cannot convert value to bool.")
            self.pos += 1
            return header == TRUE
        if top in (REQUEST, NOTIFICATION):
            return self.request(header, depth + 1)
        if top == RESPONSE:
            return self.response(header, depth + 1)
        raise WordJsonError(f"Invalid {'MSB4' if nibble in (0x9, 0xD) else 'MSB8'} in uint64_t 0x{header:X}.")

    def array(self, header, depth):
        total = header & ((1 << 60) - 1)
        count = self.words[self.pos + 1] if self.end - self.pos >= 2 else 0
        inner = self.scope(total, "Array")
        # Every element takes at least one word: a larger count is a lie.
        if count > total - 2:
            raise WordJsonError("Malformatted array.")
        return [inner.value(depth) for _ in range(count)]

    def object(self, header, depth):
        inner = self.scope(header & ((1 << 60) - 1), "Object")
        return inner.members(depth)

    def members(self, depth):
        members = {}
        while self.pos < self.end:
            name = self.string(member_name=True)
            members[name] = self.value(depth)
        return members

    def at_byte_array_object(self):
        available = self.end - self.pos
        if available < 5:
            return False
        head, count, key, array, inner = self.words[self.pos:self.pos + 5]
        total = head & LOW56
        return (5 <= total <= available and count == 1 and key == BYTE_ARRAY_KEY
                and array == U64_ARRAY_HEADER + total - 4 and inner >> 56 == 0xCB
                and ((inner & LOW56) + 7) // 8 * 8 + 40 == total * 8)

    def byte_array_object(self):
        length = self.words[self.pos + 4] & LOW56
        return unpack_bytes(self.take(self.words[self.pos] & LOW56)[5:], length)

    def message(self, header, minimum, kind):
        total = header & LOW48
        if self.end - self.pos < minimum:
            raise WordJsonError("Out of data.")
        if (header >> 48) & 0xFF != MESSAGE_VERSION:
            raise WordJsonError("Unrecognised JSON-RPC version")
        if total > self.end - self.pos:
            raise WordJsonError(f"{kind} length exceeds data length.")
        if total < minimum:
            raise WordJsonError(f"Malformatted {kind.lower()}.")
        inner = _Reader(self.words, self.pos + 3, self.pos + total)
        fixed = self.words[self.pos + 1:self.pos + 3]
        self.pos += total
        return inner, fixed

    def request(self, header, depth):
        inner, (request_id, target) = self.message(header, 4, "Request")
        method = inner.string()
        params_header = inner.header()
        if params_header >> 60 != 0xB:
            raise TypeMismatchError("Expected object.")
        params = inner.object(params_header, depth)
        if next(iter(params.items()), None) == ("instId", target):
            # The target's own member, which the encoder writes first again.
            del params["instId"]
        if header >> 56 == NOTIFICATION:
            return Notification(target, method, params)
        return Request(request_id, target, method, params)

    def response(self, header, depth):
        inner, (request_id, caller) = self.message(header, 5, "Response")
        code = ((inner.take(1)[0] & 0xFFFFFFFF) ^ 0x80000000) - 0x80000000
        if code == 0:
            return Response(request_id, inner.value(depth), caller)
        message = inner.string()
        data = inner.value(depth) if inner.pos < inner.end else NO_DATA
        return ErrorResponse(request_id, code, message, data, caller)
