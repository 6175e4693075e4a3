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

// The most a single transfer moves, an option value holds, a name has.
inline constexpr uint32_t kMaxTransferBytes = 65536;
inline constexpr uint32_t kMaxOptionBytes = 256;
inline constexpr uint32_t kMaxNameLength = 255;

// One word of a request block after word 0: what it holds, its width (a
// port is 16 bits at the start of its word) and the most the bridge takes
// of it (0: no bound).
struct Word {
    const char* meaning;
    uint8_t bits = 32;
    uint32_t most = 0;
};

inline constexpr Word kHandle = {"handle"};
inline constexpr Word kPort = {"port", 16};
inline constexpr Word kAddressBytes = {"address length in bytes (4 IPv4, 16 IPv6)"};
inline constexpr Word kBufferBytes = {"buffer length in bytes", 32, kMaxTransferBytes};
inline constexpr Word kCapacityPointer = {
    "length pointer (to the address's capacity in bytes; receives the length delivered)"};
inline constexpr Word kPortPointer = {"port pointer (to a 16-bit port; receives the port)"};

inline constexpr Word kSocketWords[] = {
    {"family (1 IPv4, 2 IPv6)"}, {"type (1 stream, 2 datagram)"}, {"protocol (0 the type's, 1 TCP, 2 UDP)"}};
inline constexpr Word kBindWords[] = {
    kHandle, {"address pointer (the address's bytes in network order)"}, kAddressBytes, kPort};
inline constexpr Word kListenWords[] = {kHandle, {"backlog"}};
inline constexpr Word kAcceptWords[] = {kHandle, {"peer address pointer"}, kCapacityPointer, kPortPointer};
inline constexpr Word kRecvWords[] = {kHandle, {"buffer pointer"}, kBufferBytes};
inline constexpr Word kRecvfromWords[] = {
    kHandle, {"buffer pointer"}, kBufferBytes, {"sender address pointer"}, kCapacityPointer, kPortPointer};
inline constexpr Word kSendWords[] = {kHandle, {"buffer pointer (the data)"}, kBufferBytes};
inline constexpr Word kSendtoWords[] = {
    kHandle, {"buffer pointer (the data)"}, kBufferBytes, {"address pointer"}, kAddressBytes, kPort};
inline constexpr Word kAddressQueryWords[] = {kHandle, {"address pointer"}, kCapacityPointer, kPortPointer};
inline constexpr Word kGetsockoptWords[] = {
    kHandle,
    {"option (4 keep-alive, 5 socket type)"},
    {"value pointer"},
    {"length pointer, which must be given (to the value's capacity in bytes; receives the value's length)",
     32, kMaxOptionBytes}};
inline constexpr Word kSetsockoptWords[] = {
    kHandle, {"option (4 keep-alive)"}, {"value pointer"}, {"value length in bytes", 32, kMaxOptionBytes}};
inline constexpr Word kCloseWords[] = {kHandle};
inline constexpr Word kResolveWords[] = {
    {"name pointer"},
    {"name length (the bridge reads one byte more, a terminating 0)", 32, kMaxNameLength},
    {"family (1 IPv4, 2 IPv6)"},
    {"address pointer"},
    kCapacityPointer};

// The request block of each operation: its words after word 0 and what
// word 0 receives on success.
struct Block {
    const char* name;
    const Word* words;
    size_t count;
    const char* result;
};

template <size_t N>
constexpr Block block(const char* name, const Word (&words)[N], const char* result) {
    return {name, words, N, result};
}

inline constexpr Block kBlocks[kOperations] = {
    {"", nullptr, 0, ""},
    block("SOCKET", kSocketWords,
          "the handle, 0 to 63; 64 when all 64 are taken (a handle every operation "
          "refuses with -3)"),
    block("BIND", kBindWords, "0"),
    block("LISTEN", kListenWords, "0"),
    block("ACCEPT", kAcceptWords, "the new socket's handle, as SOCKET gives it"),
    block("CONNECT", kBindWords,
          "0; a stream socket answers -7 (in progress) first, -14 while it still is, then "
          "0 or -9 (already connected) once it is"),
    block("RECV", kRecvWords, "the bytes received; 0 bytes asked: 0 when data waits, else -6"),
    block("RECVFROM", kRecvfromWords, "the bytes received"),
    block("SEND", kSendWords,
          "the bytes sent; 0 bytes asked: 0 when the socket takes data, else -1. A datagram longer than the "
          "host sends answers -1: over UDP at most 65507 bytes for IPv4, 65527 for IPv6"),
    block("SENDTO", kSendtoWords,
          "the bytes sent; port 0 is sent to. A datagram longer than the host sends answers -1: over UDP at "
          "most 65507 bytes for IPv4, 65527 for IPv6"),
    block("GETSOCKNAME", kAddressQueryWords, "0"),
    block("GETPEERNAME", kAddressQueryWords, "0"),
    block("GETSOCKOPT", kGetsockoptWords, "0"),
    block("SETSOCKOPT", kSetsockoptWords, "0"),
    block("CLOSE", kCloseWords, "0; the handle is free for the next socket"),
    block("RESOLVE", kResolveWords,
          "-6 (would block) while the lookup runs: the first request starts it and the "
          "same request again answers once it is done, 0 with the address, or -16 "
          "(host not found)"),
};

constexpr loom::RegisterField field(Operation) {
    return {31, 0, "BLOCK", FieldAccess::WriteOnly,
            "a 4-byte write of the guest address of a request block runs the operation; reads 0"};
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
