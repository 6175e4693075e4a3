// Reads memory at an address that came from outside (an environment value,
// a shared table) without faulting when it is not mapped.
#pragma once

#include <cstddef>

// Copies `size` bytes (at most a pipe's capacity) at `address` into `out`, or
// returns false when they are not all readable. The kernel reads them on the
// way into a pipe and reports a bad address as an error instead of a fault;
// a pipe that cannot be made also answers false.
bool readWithoutFault(const void* address, void* out, size_t size);
