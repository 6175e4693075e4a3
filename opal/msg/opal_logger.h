#pragma once
// The named logger of the Opal layer. Lines go to standard output as the
// name, ":", optional time stamps, a level word and the printf-formatted
// text (no line feed added); one process-wide lock keeps lines of all
// loggers and threads whole. The logger also names instance ids and traces
// messages.

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "opal/msg/opal_line_rate.h"

namespace opal {
namespace r0main {

class OpalLogger {
public:
    // Output options in flags.
    static constexpr uint32_t kTraceFormatMask = 0x7;  // 1 summary, 2 annotated, 3 indented
    static constexpr uint32_t kTraceWords = 0x8;
    static constexpr uint32_t kAbsoluteTimeStamp = 0x10;
    static constexpr uint32_t kDeltaTimeStamp = 0x20;

    // Seconds since the epoch.
    using Clock = double (*)();

    explicit OpalLogger(const std::string& name);
    // With another clock than the system's wall clock (for tests).
    OpalLogger(const std::string& name, Clock clock);

    void info(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void warning(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // The time stamps of a line prefix; moves the delta stamp's reference.
    std::string timeStampPrefix();

    // The name of an instance id: the resolver's answer when not empty, else
    // "instance.<id>", or "framework.GlobalInstance" for id 0.
    std::string getInstanceName(uint64_t instId) const;
    // One line summarising a request, notification or response.
    std::string formatMessageLine(const uint64_t* message) const;
    // The trace of one message in the format of flags.
    void traceMessageTo(std::ostream& out, const uint64_t* message);
    // traceMessageTo on standard output, under the message lock.
    void traceMessage(const uint64_t* message);

    std::string name;
    // The owner's lookup of instance names; empty text for unknown ids.
    std::function<std::string(uint64_t)> instanceNameResolver;
    uint32_t flags = 0;
    // This logger as the writer of rated lines (OpalLineRate::admitFrom).
    OpalLineSource lineSource;

private:
    void write(const char* level, const char* format, va_list args);
    std::string linePrefix();

    Clock clock_;
    double lastStampTime_;
};

std::string instanceNameFromResolver(const std::function<std::string(uint64_t)>& resolver, uint64_t instId);

// "%10.6f:" of the seconds, or with moduloThousand "%010.6f:" of the seconds
// within the current 1000 s, never above 999.999999.
std::string formatTimeStamp(bool moduloThousand, double seconds);

// Frees the process-wide message lock (shared with every copy of this code in
// the process); lines are then written unlocked until the next logger
// creates it again.
void destroyMessageLock();

// What is written to standard error when the message lock cannot be created.
void reportMessageLockFailure(std::ostream& err, const std::system_error& failure);

// In a flat list of (key, error code) pairs, the name of the first pair's
// code for the key; empty for code 0 or no such key.
std::string findErrorCodeName(const std::vector<uint64_t>& list, uint64_t key);

}  // namespace r0main
}  // namespace opal
