// Host clocks and bit counting: measurement and diagnostics only, never
// simulated time.
#pragma once

#include <cstdint>
#include <ctime>

namespace glr {

// Reads the host's monotonic clock in nanoseconds.
class HostClock {
public:
    HostClock();
    // 0 and the reading in `out`, or the error number (`out` unchanged).
    int now(uint64_t& out) const;
    int resolution(uint64_t& out) const;
    uint64_t rate() const { return rate_; }

private:
    uint64_t rate_;
};

// 0 and microseconds since the epoch, or the error number.
int readWallClockMicros(uint64_t& out);
// 0 and the process's user and system times in microseconds, or the error number.
int readProcessCpuTimes(uint64_t& user, uint64_t& system);
// Reentrant calendar conversions; true on success.
bool toLocalTime(time_t t, struct tm& out);
bool toUtcTime(time_t t, struct tm& out);

unsigned countBits8(uint8_t v);
unsigned countBits16(uint16_t v);
unsigned countBits(uint32_t v);
unsigned countBits64(uint64_t v);

}  // namespace glr
