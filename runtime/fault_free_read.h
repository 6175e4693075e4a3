// Reads memory at an address that came from outside (an environment value,
// a shared table) without faulting when it is not mapped.
#pragma once

#include <cstddef>

enum class FaultFreeRead {
    copied,
    // Some of the bytes are not mapped readable.
    unreadable,
    // Neither way of reading could be used (errno says why, for example no
    // descriptor left for a pipe): nothing is known of the address.
    failed,
};

// Copies `size` bytes (at most a pipe's capacity) at `address` into `out`.
// The kernel reads them, through a read of this process's own memory or on
// the way into a pipe, and reports a bad address as an error instead of a
// fault.
FaultFreeRead readWithoutFault(const void* address, void* out, size_t size);
