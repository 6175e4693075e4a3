#include "runtime/fault_free_read.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// The system calls themselves, not the library's wrappers: a checking
// runtime (AddressSanitizer) wraps some and would touch the address first.
FaultFreeRead readThroughOwnMemory(const void* address, void* out, size_t size, bool& usable) {
    iovec local{out, size};
    iovec remote{const_cast<void*>(address), size};
    const long got = syscall(SYS_process_vm_readv, getpid(), &local, 1, &remote, 1, 0);
    // Refused by a sandbox or an old kernel: the pipe still works.
    usable = got >= 0 || errno == EFAULT;
    return got == static_cast<long>(size) ? FaultFreeRead::copied : FaultFreeRead::unreadable;
}

FaultFreeRead readThroughPipe(const void* address, void* out, size_t size) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return FaultFreeRead::failed;
    const auto expected = static_cast<ssize_t>(size);
    const bool ok = syscall(SYS_write, pipeEnds[1], address, size) == expected &&
                    read(pipeEnds[0], out, size) == expected;
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return ok ? FaultFreeRead::copied : FaultFreeRead::unreadable;
}

}  // namespace

FaultFreeRead readWithoutFault(const void* address, void* out, size_t size) {
    bool usable = false;
    const FaultFreeRead result = readThroughOwnMemory(address, out, size, usable);
    return usable ? result : readThroughPipe(address, out, size);
}
