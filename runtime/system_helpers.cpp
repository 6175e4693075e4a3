/*
 * Wraps system calls for threads, pages, process facts and terminals as plain functions that keep
 * no state of their own. The page functions that take a kind share one mapping from PageKind to
 * protection bits. Their failures come back as null or false, with the reason left in errno for
 * lastSystemError(), which has to be asked before another call changes it.
 */
#include "runtime/system_helpers.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <iostream>

namespace {

int protectionOf(int kind) {
    switch (kind) {
        case kPagesRead:
            return PROT_READ;
        case kPagesReadWrite:
            return PROT_READ | PROT_WRITE;
        case kPagesExecute:
            return PROT_EXEC;
        case kPagesReadExecute:
            return PROT_READ | PROT_EXEC;
        case kPagesReadWriteExecute:
            return PROT_READ | PROT_WRITE | PROT_EXEC;
        default:
            return PROT_NONE;
    }
}

}  // namespace

void setThreadName(const pthread_t* thread, const char* name) {
    char shortName[16];
    // strncpy adds no terminator when name has 15 characters or more, so the last byte is set
    // below. Linux refuses thread names longer than 15 characters.
    std::strncpy(shortName, name, 15);
    shortName[15] = '\0';
    pthread_setname_np(thread ? *thread : pthread_self(), shortName);
}

unsigned processorCount() {
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 on failure; callers still get at least 1.
    return n > 0 ? static_cast<unsigned>(n) : 1u;
}

void* allocatePages(size_t length, int kind) {
    void* p = mmap(nullptr, length, protectionOf(kind), MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // MAP_FAILED is not null, so a caller testing for null would take it for an address.
    return p == MAP_FAILED ? nullptr : p;
}

bool freePages(void* address, size_t length) {
    return munmap(address, length) == 0;
}

bool protectPages(void* address, size_t length, int kind) {
    return mprotect(address, length, protectionOf(kind)) == 0;
}

bool advisePages(void* address, size_t length, bool normal) {
    return madvise(address, length, normal ? MADV_NORMAL : MADV_HUGEPAGE) == 0;
}

void clearInstructionCache(void* address, size_t length) {
    char* begin = static_cast<char*>(address);
    __builtin___clear_cache(begin, begin + length);
}

size_t pageSize() {
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

uint64_t physicalMemorySize() {
    return static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES)) * pageSize();
}

int lastSystemError() {
    return errno;
}

pid_t currentProcessId() {
    return getpid();
}

void sleepMicroseconds(uint64_t n) {
    // 2500000 gives 2 s and 500000 * 1000 = 500000000 ns; the remainder keeps the nanoseconds
    // below one second, as nanosleep requires.
    timespec delay{static_cast<time_t>(n / 1000000u), static_cast<long>(n % 1000000u * 1000u)};
    // nanosleep writes the time left back into delay, so a signal does not restart the full wait.
    while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
    }
}

bool isTerminal(FILE* file) {
    // A held standard stream's descriptor is 1 or 2 (held_standard_streams.h).
    const int fd = file ? fileno(file) : -1;
    return fd >= 0 && isatty(fd) == 1;
}

bool isTerminalStream(const std::ostream& stream) {
    if (stream.rdbuf() == std::cout.rdbuf()) return isatty(STDOUT_FILENO) == 1;
    if (stream.rdbuf() == std::cerr.rdbuf()) return isatty(STDERR_FILENO) == 1;
    return false;
}

bool fileExists(const char* path) {
    struct stat st;
    // A directory counts as well; a link whose target is gone does not.
    return stat(path, &st) == 0;
}

std::string baseName(const std::string& path) {
    size_t slash = path.rfind('/');
    // Tried only when there is no '/': "a/b\c" gives "b\c".
    if (slash == std::string::npos) slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
