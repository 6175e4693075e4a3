// Small helpers for threads, memory pages, processes and terminals.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

// Names `thread` (the calling thread when null) with the first 15 characters.
void setThreadName(const pthread_t* thread, const char* name);
unsigned processorCount();

// Page protection kinds of allocatePages and protectPages.
enum PageKind : int {
    kPagesRead = 1,
    kPagesReadWrite = 2,
    kPagesExecute = 3,
    kPagesReadExecute = 4,
    kPagesReadWriteExecute = 5,
};
// Private anonymous pages; any kind not listed above gives no access. Null on failure.
void* allocatePages(size_t length, int kind);
bool freePages(void* address, size_t length);
bool protectPages(void* address, size_t length, int kind);
// Normal use when `normal`, transparent huge pages otherwise.
bool advisePages(void* address, size_t length, bool normal);
void clearInstructionCache(void* address, size_t length);

size_t pageSize();
uint64_t physicalMemorySize();
int lastSystemError();
pid_t currentProcessId();
void sleepMicroseconds(uint64_t n);

bool isTerminal(FILE* file);
// True when the stream writes through std::cout's or std::cerr's buffer and
// that descriptor is a terminal.
bool isTerminalStream(const std::ostream& stream);
bool fileExists(const char* path);
// The part after the last '/', else after the last '\\', else the whole path.
std::string baseName(const std::string& path);
