/*
 * Writes prefixed, printf-formatted lines to standard output under a mutex shared across the
 * process. Constructing a logger makes sure that mutex exists; info, error and warning then pass
 * their arguments to write, which takes the lock, builds the prefix, prints and flushes. The
 * prefix is built inside the lock because the delta stamp changes lastStampTime_. If the mutex
 * could not be made or has been destroyed, lines are still written, only unlocked.
 */
#include "opal/msg/opal_logger.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <mutex>

#include "opal/msg/opal_message_lock.h"
#include "runtime/singleton_registry.h"

namespace opal {
namespace r0main {

namespace {

// The wall clock can be set back, so a difference of two readings may be negative. Near 1.7e9 s a
// double steps by about 0.24 microseconds, which is fine enough for the six decimals printed.
double systemSeconds() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) / 1e9;
}

// The process's message lock, under this key for every copy of this code in
// the process; messageLock is this copy's view of it.
constexpr const char* kMessageLockKey = "OpalMessageLock";
std::atomic<std::mutex*> messageLock{nullptr};
std::mutex messageLockGuard;

// Runs for each logger made, but looks the mutex up only while this copy's pointer is null. A
// std::system_error is reported and leaves the pointer null, so constructing the logger goes on.
void ensureMessageLock() {
    try {
        std::lock_guard<std::mutex> guard(messageLockGuard);
        if (!messageLock.load()) messageLock.store(findOrMakeSingleton<std::mutex>(kMessageLockKey));
    } catch (const std::system_error& failure) {
        reportMessageLockFailure(std::cerr, failure);
    }
}

}  // namespace

MessageLockHolder::MessageLockHolder() {
    // With a null pointer lock_ stays empty, and its destructor then has nothing to unlock.
    if (std::mutex* lock = messageLock.load()) lock_ = std::unique_lock<std::mutex>(*lock);
}

void reportMessageLockFailure(std::ostream& err, const std::system_error& failure) {
    err << "ERROR: exception caugth while creating lock!\n"
        << "error code: " << failure.code().category().name() << ":" << failure.code().value() << "\n"
        << "which means: " << failure.code().message() << "\n";
}

void destroyMessageLock() {
    std::lock_guard<std::mutex> guard(messageLockGuard);
    // The pointer is cleared before the delete, so a holder made later in this copy finds null
    // instead of a freed mutex. The mutex is deleted only when unregisterSingleton returns true.
    std::mutex* lock = messageLock.exchange(nullptr);
    if (lock && unregisterSingleton(kMessageLockKey)) delete lock;
}

std::string formatTimeStamp(bool moduloThousand, double seconds) {
    char text[80];
    if (moduloThousand) {
        // For 1005.5 s, floor gives 1 and the rest is 5.5, printed as "005.500000:". Using floor
        // rather than truncation keeps negative times in range too: -1 becomes 999.
        double within = seconds - 1000.0 * std::floor(seconds / 1000.0);
        // Rounding must never print 1000.000000.
        if (within > 999.999999) within = 999.999999;
        std::snprintf(text, sizeof text, "%010.6f:", within);
    } else {
        std::snprintf(text, sizeof text, "%10.6f:", seconds);
    }
    return text;
}

OpalLogger::OpalLogger(const std::string& loggerName) : OpalLogger(loggerName, systemSeconds) {}

OpalLogger::OpalLogger(const std::string& loggerName, Clock clock) : name(loggerName), clock_(clock) {
    ensureMessageLock();
    // The first delta stamp therefore counts from the logger's construction.
    lastStampTime_ = clock_();
}

std::string OpalLogger::timeStampPrefix() {
    std::string result;
    double now = 0;
    if (flags & kAbsoluteTimeStamp) {
        now = clock_();
        result += formatTimeStamp(true, now);
    }
    if (flags & kDeltaTimeStamp) {
        // With both stamps on, they share one clock reading, so the delta belongs to exactly the
        // time printed before it.
        if (!(flags & kAbsoluteTimeStamp)) now = clock_();
        const double delta = now - lastStampTime_;
        lastStampTime_ = now;
        char text[80];
        // The delta is in whole microseconds, rounded to nearest: 0.0015 s prints as "  1500:".
        std::snprintf(text, sizeof text, "%6lld:", static_cast<long long>(std::llround(delta * 1e6)));
        result += text;
    }
    return result;
}

std::string OpalLogger::linePrefix() {
    return name + ":" + timeStampPrefix();
}

void OpalLogger::write(const char* level, const char* format, va_list args) {
    MessageLockHolder lock;
    // std::cout shares stdout's buffer (synchronised with stdio); the line
    // leaves whole and at once: one kept until the next would never be read
    // after a burst's last.
    std::cout << linePrefix() << level;
    std::vfprintf(stdout, format, args);
    std::fflush(stdout);
}

void OpalLogger::info(const char* format, ...) {
    va_list args;
    va_start(args, format);
    write("Info:", format, args);
    va_end(args);
}

void OpalLogger::error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    write("Error:", format, args);
    va_end(args);
}

void OpalLogger::warning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    write("Warning:", format, args);
    va_end(args);
}

}  // namespace r0main
}  // namespace opal
