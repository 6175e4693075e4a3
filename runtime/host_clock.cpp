/*
 * Wraps the system's clock, CPU time and calendar calls, and counts set bits through a table built
 * at compile time. Clock readings are combined into one integer count, written only after the call
 * succeeds; a failure returns errno instead. The wider bit counts split their value in halves down
 * to table lookups.
 */
#include "runtime/host_clock.h"

#include <array>
#include <cerrno>
#include <sys/resource.h>
#include <sys/time.h>

namespace glr {
namespace {

constexpr uint64_t kNanosPerSecond = 1000000000ull;

constexpr std::array<uint8_t, 256> makeBitTable() {
    std::array<uint8_t, 256> t{};
    // Half of i is a smaller index, so its count is already there; entry 0 reads its own zero. For
    // 6: 0 + t[3], which is 1 + t[1], giving 2.
    for (unsigned i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>((i & 1) + t[i / 2]);
    return t;
}
constexpr std::array<uint8_t, 256> kBits = makeBitTable();

uint64_t toMicros(const timeval& tv) {
    return static_cast<uint64_t>(tv.tv_sec) * 1000000ull + static_cast<uint64_t>(tv.tv_usec);
}

}  // namespace

HostClock::HostClock() : rate_(kNanosPerSecond) {}

int HostClock::now(uint64_t& out) const {
    timespec ts;
    // The monotonic clock does not jump when the wall clock is set, so differences between
    // readings are elapsed time.
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return errno;
    out = static_cast<uint64_t>(ts.tv_sec) * kNanosPerSecond + static_cast<uint64_t>(ts.tv_nsec);
    return 0;
}

int HostClock::resolution(uint64_t& out) const {
    timespec ts;
    if (clock_getres(CLOCK_MONOTONIC, &ts) != 0) return errno;
    out = static_cast<uint64_t>(ts.tv_sec) * kNanosPerSecond + static_cast<uint64_t>(ts.tv_nsec);
    return 0;
}

int readWallClockMicros(uint64_t& out) {
    timeval tv;
    if (gettimeofday(&tv, nullptr) != 0) return errno;
    out = toMicros(tv);
    return 0;
}

int readProcessCpuTimes(uint64_t& user, uint64_t& system) {
    rusage ru;
    if (getrusage(RUSAGE_SELF, &ru) != 0) return errno;
    user = toMicros(ru.ru_utime);
    system = toMicros(ru.ru_stime);
    return 0;
}

bool toLocalTime(time_t t, struct tm& out) {
    // Null comes back when the year does not fit in the result.
    return localtime_r(&t, &out) != nullptr;
}
bool toUtcTime(time_t t, struct tm& out) {
    return gmtime_r(&t, &out) != nullptr;
}

unsigned countBits8(uint8_t v) {
    return kBits[v];
}
unsigned countBits16(uint16_t v) {
    // 0x0103 gives kBits[3] + kBits[1], 2 + 1 = 3.
    return kBits[v & 0xFF] + kBits[v >> 8];
}
unsigned countBits(uint32_t v) {
    return countBits16(static_cast<uint16_t>(v)) + countBits16(static_cast<uint16_t>(v >> 16));
}
unsigned countBits64(uint64_t v) {
    return countBits(static_cast<uint32_t>(v)) + countBits(static_cast<uint32_t>(v >> 32));
}

}  // namespace glr
