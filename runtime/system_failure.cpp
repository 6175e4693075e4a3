/*
 * Ends the process with a message on standard error, by exit code 1 or by abort.
 */
#include "runtime/system_failure.h"

#include "runtime/process_exit.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void failSystemCall(const char* call, bool withErrno) {
    // Taken first, since printing the message may change errno before its number and text are
    // printed.
    const int error = errno;
    std::fprintf(stderr, "FATAL ERROR: call to %s() failed", call);
    if (withErrno)
        std::fprintf(stderr, " [%d - %s]\n", error, std::strerror(error));
    else
        std::fputs("\n", stderr);
    exitProcess(1);
}

void abortWithGlintrunError(const char* what, const char* reason) {
    std::fprintf(stderr, "FATAL ERROR: GLINTRUN - %s \"%s\"\n", what, reason);
    std::abort();
}
