#include "runtime/out_of_memory.h"

#include <cstdio>
#include <new>

#include <unistd.h>

// Allocates nothing: what is written here must work without memory.
void exitOutOfMemory() {
    std::fflush(stdout);
    static const char kLine[] = "error: out of memory\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
    _exit(1);
}

void exitWhenOutOfMemory() {
    std::set_new_handler(exitOutOfMemory);
}
