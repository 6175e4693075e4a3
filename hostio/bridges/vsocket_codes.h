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

// The code of a host error number (errno, or a getaddrinfo status): the
// table's entry for -2 to 115, -1 outside.
int32_t translateHostError(int32_t number);

}  // namespace KPX
