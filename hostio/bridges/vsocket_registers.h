// The socket bridge's registers, declared once for the bridge (the
// operation each register runs) and for the component reference: a 4-byte
// write of a request block's guest address to the register of an operation
// runs it within the write; reads answer 0. A block is 32-bit words; the
// bridge stores the operation's result in word 0 last (0 or a count or a
// handle on success, a negative code on failure). Pointers of 0 mean none.
#pragma once

#include <cstdint>

#include "framework/composite/register_rows.h"

namespace vsocket_registers {

inline constexpr uint32_t kWindowBytes = 0x40;

// Operation n runs at offset 4 n; offset 0 runs none.
enum Operation : uint32_t {
    SOCKET = 1,
    BIND,
    LISTEN,
    ACCEPT,
    CONNECT,
    RECV,
    RECVFROM,
    SEND,
    SENDTO,
    GETSOCKNAME,
    GETPEERNAME,
    GETSOCKOPT,
    SETSOCKOPT,
    CLOSE,
    RESOLVE,
    kOperations,
};

using loom::FieldAccess;

struct Block {
    const char* name;
    const char* words;
};

// The request block of each operation, word by word after word 0 (the result).
inline constexpr Block kBlocks[kOperations] = {
    {"", ""},
    {"SOCKET",
     "1 family (1 IPv4, 2 IPv6), 2 type (1 stream, 2 datagram), 3 protocol (0 the type's, 1 TCP, 2 UDP); "
     "result: the handle"},
    {"BIND",
     "1 handle, 2 address pointer (the address's bytes in network order), 3 address bytes (4 or 16), 4 port "
     "(the number, in the low 16 bits)"},
    {"LISTEN", "1 handle, 2 backlog"},
    {"ACCEPT",
     "1 handle, 2 peer address pointer, 3 pointer to its capacity in bytes (receives its length), 4 pointer "
     "to a 16-bit port; result: the new handle"},
    {"CONNECT", "1 handle, 2 address pointer, 3 address bytes, 4 port"},
    {"RECV", "1 handle, 2 buffer pointer, 3 its bytes (at most 65536); result: the bytes received"},
    {"RECVFROM",
     "1 handle, 2 buffer pointer, 3 its bytes, 4 sender address pointer, 5 pointer to its capacity, 6 "
     "pointer to a 16-bit port; result: the bytes received"},
    {"SEND", "1 handle, 2 data pointer, 3 its bytes (at most 65536); result: the bytes sent"},
    {"SENDTO",
     "1 handle, 2 data pointer, 3 its bytes, 4 address pointer, 5 address bytes, 6 port; result: the bytes "
     "sent"},
    {"GETSOCKNAME", "1 handle, 2 address pointer, 3 pointer to its capacity, 4 pointer to a 16-bit port"},
    {"GETPEERNAME", "1 handle, 2 address pointer, 3 pointer to its capacity, 4 pointer to a 16-bit port"},
    {"GETSOCKOPT",
     "1 handle, 2 option (4 keep-alive, 5 socket type), 3 value pointer, 4 pointer to its capacity in bytes "
     "(at most 256; receives the "
     "value's length)"},
    {"SETSOCKOPT", "1 handle, 2 option (4 keep-alive), 3 value pointer, 4 its bytes (at most 256)"},
    {"CLOSE", "1 handle"},
    {"RESOLVE",
     "1 name pointer, 2 name length (at most 255), 3 family (1 or 2), 4 address pointer, 5 pointer to its "
     "capacity (receives the address's length); the first request starts the lookup and answers -6 (would "
     "block): the same request again answers once it is done"},
};

constexpr loom::RegisterField field(Operation operation) {
    return {31, 0, "BLOCK", FieldAccess::WriteOnly, kBlocks[operation].words};
}

inline constexpr loom::RegisterField kFields[kOperations] = {
    {},
    field(SOCKET),
    field(BIND),
    field(LISTEN),
    field(ACCEPT),
    field(CONNECT),
    field(RECV),
    field(RECVFROM),
    field(SEND),
    field(SENDTO),
    field(GETSOCKNAME),
    field(GETPEERNAME),
    field(GETSOCKOPT),
    field(SETSOCKOPT),
    field(CLOSE),
    field(RESOLVE),
};

constexpr loom::RegisterRow row(Operation operation) {
    return {4 * operation,         kBlocks[operation].name, "", {&kFields[operation], 1}, 0, 0,
            loom::ResetNote::Plain};
}

inline constexpr loom::RegisterRow kRows[] = {
    row(SOCKET),      row(BIND),       row(LISTEN),     row(ACCEPT), row(CONNECT),
    row(RECV),        row(RECVFROM),   row(SEND),       row(SENDTO), row(GETSOCKNAME),
    row(GETPEERNAME), row(GETSOCKOPT), row(SETSOCKOPT), row(CLOSE),  row(RESOLVE),
};
inline constexpr loom::RegisterTable kTable = loom::tableOf(kRows);

}  // namespace vsocket_registers
