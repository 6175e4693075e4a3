/*
 * Maps host error numbers to guest result codes through a table filled at compile time, so a
 * translation is one range check and one index. Both errno values and getaddrinfo statuses go
 * through the same table.
 */
#include "hostio/bridges/vsocket_codes.h"

#include <netdb.h>

#include <array>
#include <cerrno>

namespace KPX {

namespace {

// The bounds must enclose each number in kTranslations, because makeTable subtracts kFirstNumber
// to get the index: EAI_NONAME, -2 in glibc, lands at 0.
constexpr int32_t kFirstNumber = -2;
constexpr int32_t kLastNumber = 115;

struct Translation {
    int32_t number;
    VSocketCode code;
};

constexpr Translation kTranslations[] = {
    {EAI_NONAME, kVSocketHostNotFound}, {0, VSocketCode{0}},
    {EAGAIN, kVSocketWouldBlock},       {EINVAL, kVSocketInvalid},
    {ENOTSOCK, kVSocketNotSocket},      {EPROTONOSUPPORT, kVSocketNotSupported},
    {EOPNOTSUPP, kVSocketNotSupported}, {EADDRINUSE, kVSocketAddressInUse},
    {ECONNABORTED, kVSocketAborted},    {ECONNRESET, kVSocketReset},
    {ENOBUFS, kVSocketNoBuffers},       {EISCONN, kVSocketConnected},
    {ENOTCONN, kVSocketNotConnected},   {ETIMEDOUT, kVSocketTimedOut},
    {ECONNREFUSED, kVSocketRefused},    {EALREADY, kVSocketAlready},
    {EINPROGRESS, kVSocketInProgress},
};

constexpr std::array<int8_t, kLastNumber - kFirstNumber + 1> makeTable() {
    std::array<int8_t, kLastNumber - kFirstNumber + 1> table{};
    // Without this fill, a number that has no translation would read as 0, which means success.
    for (auto& entry : table) entry = static_cast<int8_t>(kVSocketOther);
    for (const Translation& t : kTranslations) table[t.number - kFirstNumber] = static_cast<int8_t>(t.code);
    return table;
}

constexpr auto kTable = makeTable();
static_assert(kTable.size() == 118);

}  // namespace

int32_t translateHostError(int32_t number) {
    if (number < kFirstNumber || number > kLastNumber) return kVSocketOther;
    return kTable[number - kFirstNumber];
}

}  // namespace KPX
