/*
 * Formats the controller's diagnostics and passes them to one observer shared by the whole
 * process; with none set, a message is dropped unformatted.
 */
#include "net/smsc/smsc_diagnostic.h"

#include <cstdarg>
#include <cstdio>

#include "net/smsc/smsc.h"

namespace {

SmscDiagnosticObserver& observer() {
    static SmscDiagnosticObserver watching;
    return watching;
}

}  // namespace

void watchSmscDiagnostics(SmscDiagnosticObserver watching) {
    observer() = std::move(watching);
}

void SMSC::diagnostic(const char* format, ...) const {
    if (!observer()) return;
    // Longer text is cut to 255 characters.
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    observer()(text);
}
