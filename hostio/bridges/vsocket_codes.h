// The result codes of the socket bridge's guest interface and the
// translation of host error numbers into them.
#pragma once

#include <cstdint>

namespace KPX {

enum VSocketCode : int32_t {
    kVSocketOther = -1,
    kVSocketNotSocket = -2,
    kVSocketInvalid = -3,
    kVSocketNotSupported = -4,
    kVSocketNoBuffers = -5,
    kVSocketWouldBlock = -6,
    kVSocketInProgress = -7,
    kVSocketTimedOut = -8,
    kVSocketConnected = -9,
    kVSocketNotConnected = -10,
    kVSocketRefused = -11,
    kVSocketReset = -12,
    kVSocketAborted = -13,
    kVSocketAlready = -14,
    kVSocketAddressInUse = -15,
    kVSocketHostNotFound = -16,
};

// What each failure code tells the guest, for the component reference.
struct CodeMeaning {
    VSocketCode code;
    const char* meaning;
};
inline constexpr CodeMeaning kCodeMeanings[] = {
    {kVSocketOther, "other error"},
    {kVSocketNotSocket, "not a socket"},
    {kVSocketInvalid,
     "invalid argument: an out-of-range or free handle, an unsupported family, type, protocol or option, a "
     "word or buffer of the request the bus refuses"},
    {kVSocketNotSupported, "protocol or operation not supported"},
    {kVSocketNoBuffers, "no buffer space"},
    {kVSocketWouldBlock,
     "would block: no data or no connection waiting, a receive readiness poll finding nothing, a lookup "
     "still "
     "running; ask again"},
    {kVSocketInProgress, "connection in progress"},
    {kVSocketTimedOut, "timed out"},
    {kVSocketConnected, "already connected"},
    {kVSocketNotConnected, "not connected"},
    {kVSocketRefused, "connection refused"},
    {kVSocketReset, "connection reset"},
    {kVSocketAborted, "connection aborted"},
    {kVSocketAlready, "already in progress"},
    {kVSocketAddressInUse, "address in use"},
    {kVSocketHostNotFound, "host not found"},
};

// The code of a host error number (errno, or a getaddrinfo status): the
// table's entry for -2 to 115, -1 outside.
int32_t translateHostError(int32_t number);

}  // namespace KPX
