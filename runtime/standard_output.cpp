/*
 * Keeps descriptors 0 to 2 occupied and reports output that did not get through standard output.
 */
#include "runtime/standard_output.h"

#include "runtime/held_standard_streams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

bool standardOutputWritten() {
    // Cleared so that an error left by an earlier call is not given as the reason.
    errno = 0;
    std::cout.flush();
    const bool flushed = std::fflush(stdout) == 0;
    const int error = glr::standardOutputError() != 0 ? glr::standardOutputError() : errno;
    // The stream states are sticky, so a write that failed earlier counts even when this last
    // flush succeeds.
    if (flushed && std::cout.good() && !std::ferror(stdout)) return true;
    // Reported when it was given up.
    if (glr::standardOutputGivenUp()) return false;
    std::cerr << "error: cannot write standard output";
    if (error != 0) std::cerr << ": " << std::strerror(error);
    std::cerr << std::endl;
    return false;
}

void holdClosedStandardStreams() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // The lower ones are open: the lowest free number is this one.
        const int standIn = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        // When open() already returned fd, closing it would empty the slot again.
        if (standIn >= 0 && standIn != fd) {
            ::dup2(standIn, fd);
            ::close(standIn);
        }
    }
}
