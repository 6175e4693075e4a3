// Message severities of components and how unrouted messages are printed.
#pragma once

#include <cstdint>
#include <string>

namespace loom {

class Node;

enum MessageSeverity : int32_t {
    kSeverityFatal = -2,
    kSeverityError = -1,
    kSeverityWarning = 0,
    kSeverityInfo = 1,
    kSeverityDebug = 2,
};

// "FATAL ERROR: ", "ERROR: ", "WARNING: ", "INFO: ", "DEBUG: "; empty for
// any other severity.
const char* severityPrefix(int32_t severity);

// Writes the prefix, the text and a line end to standard output and
// flushes; a fatal message then aborts the process.
void printWithSeverity(const std::string& text, int32_t severity);

// "FATAL ERROR: ", the text and a line end on standard output, then abort.
[[noreturn]] void printFatalAndAbort(const std::string& text);

// The error printed when a null child is handed to `parent`.
void reportNullChild(const Node& parent);

}  // namespace loom
