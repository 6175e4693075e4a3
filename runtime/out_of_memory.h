// The program's answer to running out of memory: one line on standard error,
// "error: out of memory", and exit status 1, from wherever the allocation
// failed (start-up, a destructor at shut-down, another thread), rather than
// an exception that a destructor or a thread would turn into an abort.
#pragma once

// The answer itself, for a std::bad_alloc caught where start-up or shut-down
// cannot go on.
[[noreturn]] void exitOutOfMemory();
// Installs it as the new-handler of the process: a failed allocation never
// throws.
void exitWhenOutOfMemory();
