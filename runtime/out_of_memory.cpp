#include "runtime/out_of_memory.h"

#include "runtime/process_exit.h"

#include <atomic>
#include <cstdio>
#include <new>

// Writes its line without allocating. An exit step that runs out of memory
// again comes back here and ends the process at once, without a second line.
void exitOutOfMemory() {
    static std::atomic<bool> reported{false};
    static const char kLine[] = "error: out of memory\n";
    if (!reported.exchange(true)) {
        std::fflush(stdout);
        // Standard error is unbuffered: the line goes out without a buffer.
        std::fputs(kLine, stderr);
    }
    exitProcess(1);
}

void exitWhenOutOfMemory() {
    std::set_new_handler(exitOutOfMemory);
}
