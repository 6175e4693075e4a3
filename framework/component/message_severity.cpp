/*
 * Turns severities into text prefixes through one table and writes messages to standard output.
 * Fatal messages leave through printFatalAndAbort and never come back; after the others, control
 * returns to the caller.
 */
#include "framework/component/message_severity.h"

#include <cstdlib>
#include <iostream>

#include "framework/connect/node.h"

namespace loom {
namespace {

struct SeverityName {
    int32_t severity;
    const char* prefix;
};

constexpr SeverityName kSeverityPrefixes[] = {
    {kSeverityFatal, "FATAL ERROR: "}, {kSeverityError, "ERROR: "}, {kSeverityWarning, "WARNING: "},
    {kSeverityInfo, "INFO: "},         {kSeverityDebug, "DEBUG: "},
};

}  // namespace

const char* severityPrefix(int32_t severity) {
    for (const SeverityName& entry : kSeverityPrefixes) {
        if (entry.severity == severity) return entry.prefix;
    }
    return "";
}

void printWithSeverity(const std::string& text, int32_t severity) {
    // The call does not return, so the next line only sees other severities.
    if (severity == kSeverityFatal) printFatalAndAbort(text);
    std::cout << severityPrefix(severity) << text << "\n" << std::flush;
}

void printFatalAndAbort(const std::string& text) {
    // The flush has to come before the abort, which need not write out buffered text.
    std::cout << severityPrefix(kSeverityFatal) << text << "\n" << std::flush;
    std::abort();
}

void reportNullChild(const Node& parent) {
    std::cout << "ERROR: addChildComponent: a null child was handed to " << parent.getHierarchicalName()
              << "; ignored" << std::endl;
}

}  // namespace loom
