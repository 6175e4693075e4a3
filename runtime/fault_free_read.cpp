#include "runtime/fault_free_read.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

bool readWithoutFault(const void* address, void* out, size_t size) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
    const auto expected = static_cast<ssize_t>(size);
    // The system call itself, not the library's write: a checking runtime
    // (AddressSanitizer) wraps write and would touch the address first.
    const bool ok = syscall(SYS_write, pipeEnds[1], address, size) == expected &&
                    read(pipeEnds[0], out, size) == expected;
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return ok;
}
