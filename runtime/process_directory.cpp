#include "runtime/process_directory.h"

#include "runtime/object_table.h"
#include "runtime/process_exit.h"
#include "runtime/system_failure.h"
#include "runtime/system_helpers.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace ProcessSingleton {
namespace {

std::string testName;

[[noreturn]] void failStatParsing(pid_t pid, const char* what) {
    const std::string call = "/proc/" + std::to_string(pid) + "/stat: " + what;
    failSystemCall(call.c_str(), false);
}

[[noreturn]] void failShm(const char* call) {
    const int error = errno;
    shm_unlink(ProcessDirectory::name().c_str());
    errno = error;
    failSystemCall(call);
}

// Ends the process: the directory object cannot be trusted and is not mapped.
[[noreturn]] void refuseDirectory(const std::string& problem) {
    std::fprintf(stderr, "ERROR: process object directory \"%s\" not used: %s\n",
                 ProcessDirectory::name().c_str(), problem.c_str());
    exitProcess(1);
}

// An object that another user made, or that other users may write, could
// hold anything another user chose.
void checkOwnership(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) failSystemCall("fstat");
    if (st.st_uid != geteuid())
        refuseDirectory("it belongs to user " + std::to_string(st.st_uid) + ", not to this user (" +
                        std::to_string(geteuid()) + ")");
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        refuseDirectory(std::string("other users may write to it (mode ") + mode + ")");
    }
}

// Creates the directory object, or opens the one there after checking whom
// it belongs to.
int openDirectoryObject() {
    const std::string name = ProcessDirectory::name();
    for (;;) {
        int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) return fd;
        if (errno != EEXIST) failSystemCall("shm_open");
        fd = shm_open(name.c_str(), O_RDWR, 0);
        if (fd >= 0) {
            checkOwnership(fd);
            return fd;
        }
        if (errno == EACCES) refuseDirectory("it exists and this user may not open it");
        if (errno != ENOENT) failSystemCall("shm_open");
        // Removed since it was seen: create it.
    }
}

void setLock(int fd, short type) {
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    int rc;
    while ((rc = fcntl(fd, F_OFD_SETLKW, &lock)) != 0 && errno == EINTR) {
    }
    if (rc != 0) failSystemCall("fcntl");
}

// True while `fd` is still the object of that name: the last process to
// leave removes the name, and a waiter then holds the lock of an orphan.
bool stillNamed(int fd) {
    const int named = shm_open(ProcessDirectory::name().c_str(), O_RDONLY, 0);
    if (named < 0) return false;
    struct stat held, current;
    const bool same = fstat(fd, &held) == 0 && fstat(named, &current) == 0 && held.st_dev == current.st_dev &&
                      held.st_ino == current.st_ino;
    ::close(named);
    return same;
}

// Opens the directory object and waits for its lock. The lock is an open
// file description lock, which the kernel drops when its holder ends.
int lockDirectory() {
    for (;;) {
        const int fd = openDirectoryObject();
        setLock(fd, F_WRLCK);
        if (stillNamed(fd)) return fd;
        ::close(fd);
    }
}

// Reads the start time of process `pid` into `start`; false, with errno set,
// when its stat file cannot be opened.
bool readStartTime(pid_t pid, uint64_t& start) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return false;
    char text[1024];
    const size_t n = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    if (n == 0) failSystemCall("fread", false);
    text[n] = '\0';
    int statPid = 0;
    int commStart = 0;
    if (std::sscanf(text, "%d (%n", &statPid, &commStart) != 1 || commStart == 0)
        failStatParsing(pid, "sscanf field 1");
    const char* commEnd = std::strrchr(text + commStart, ')');
    if (!commEnd) failStatParsing(pid, "parsing comm field");
    unsigned long long value = 0;
    if (std::sscanf(commEnd,
                    ") %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                    &value) != 1)
        failStatParsing(pid, "sscanf fields 3-22");
    start = value;
    return true;
}

// True when the process of an entry has ended, also when its id has since
// been given to another process.
bool processHasEnded(uint64_t pid, uint64_t startTime) {
    if (pid == 0 || pid > static_cast<uint64_t>(INT32_MAX)) return true;
    uint64_t actual = 0;
    if (!readStartTime(static_cast<pid_t>(pid), actual)) return errno == ENOENT || errno == ESRCH;
    return actual != startTime;
}

}  // namespace

uint64_t processStartTime(pid_t pid) {
    uint64_t start = 0;
    if (!readStartTime(pid, start))
        failSystemCall(("fopen(\"/proc/" + std::to_string(pid) + "/stat\"...)").c_str());
    return start;
}

std::string ProcessDirectory::name() {
    if (!testName.empty()) return testName;
    return "GLW_GLB_ObjectRegistry" + std::to_string(getuid());
}

void ProcessDirectory::useNameForTesting(const std::string& name) {
    testName = name;
}

size_t ProcessDirectory::mappedBytes() {
    const size_t page = pageSize();
    return (kDirectorySize + page - 1) / page * page;
}

// A new object has no signatures and is set up silently. A damaged header
// is this user's own doing, as no one else may write the object: it is reset.
void ProcessDirectory::validate(uint64_t* words) {
    if (words[0] == kSignature1 && words[1] == kSignature2) {
        const char* damage = words[2] != kDirectorySize          ? "table type mismatch"
                             : words[3] != kTableSize            ? "pointer type mismatch"
                             : words[kHandleWord] != 0           ? "unexpected handle in memory"
                             : words[kCountWord] > kMaxProcesses ? "process count out of range"
                                                                 : nullptr;
        if (!damage) return;
        std::fprintf(stderr, "WARNING: process object directory \"%s\" was damaged (%s) and has been reset\n",
                     name().c_str(), damage);
    }
    std::memset(words, 0, mappedBytes());
    words[0] = kSignature1;
    words[1] = kSignature2;
    words[2] = kDirectorySize;
    words[3] = kTableSize;
}

ProcessDirectory ProcessDirectory::open() {
    const int fd = lockDirectory();
    struct stat st;
    if (fstat(fd, &st) != 0) failSystemCall("fstat");
    const size_t bytes = mappedBytes();
    if (static_cast<size_t>(st.st_size) != bytes && ftruncate(fd, static_cast<off_t>(bytes)) != 0)
        failShm("ftruncate");
    void* mapping = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapping == MAP_FAILED) failShm("mmap");
    auto* words = static_cast<uint64_t*>(mapping);
    validate(words);
    return ProcessDirectory(fd, words);
}

ProcessDirectory::ProcessDirectory(int fd, uint64_t* words)
    : fd_(fd), words_(words), pid_(getpid()), startTime_(processStartTime(pid_)) {}

ProcessDirectory::ProcessDirectory(ProcessDirectory&& other) noexcept
    : fd_(other.fd_), words_(other.words_), pid_(other.pid_), startTime_(other.startTime_) {
    other.words_ = nullptr;
}

ProcessDirectory::~ProcessDirectory() {
    if (words_) close(false);
}

bool ProcessDirectory::isOwnEntry(size_t i) const {
    return entry(i)[0] == static_cast<uint64_t>(pid_) && entry(i)[1] == startTime_;
}

void ProcessDirectory::removeEntry(size_t i) {
    const size_t last = --words_[kCountWord];
    std::memmove(entry(i), entry(last), 3 * sizeof(uint64_t));
}

void ProcessDirectory::purge() {
    for (size_t i = 0; i < words_[kCountWord];) {
        if (!isOwnEntry(i) && processHasEnded(entry(i)[0], entry(i)[1]))
            removeEntry(i);
        else
            ++i;
    }
}

ObjectTable* ProcessDirectory::findOwnTable() {
    for (size_t i = 0; i < words_[kCountWord];) {
        if (!isOwnEntry(i)) {
            ++i;
            continue;
        }
        if (ObjectTable* table = ownPrivateTable(entry(i)[2])) return table;
        // Left by an earlier program image of this process (exec keeps the id
        // and the start time), or written by mistake: not a table to follow.
        removeEntry(i);
    }
    return nullptr;
}

bool ProcessDirectory::addOwnTable(ObjectTable* table) {
    if (words_[kCountWord] >= kMaxProcesses) return false;
    uint64_t* e = entry(words_[kCountWord]++);
    e[0] = static_cast<uint64_t>(pid_);
    e[1] = startTime_;
    e[2] = reinterpret_cast<uint64_t>(table);
    return true;
}

void ProcessDirectory::removeOwnEntry() {
    for (size_t i = 0; i < words_[kCountWord];) {
        if (isOwnEntry(i))
            removeEntry(i);
        else
            ++i;
    }
}

void ProcessDirectory::close(bool giveUp) {
    words_[kHandleWord] = 0;
    const bool removeName = giveUp && words_[kCountWord] == 0;
    if (munmap(words_, mappedBytes()) != 0) failSystemCall("munmap");
    words_ = nullptr;
    if (removeName && shm_unlink(name().c_str()) != 0 && errno != ENOENT) failSystemCall("shm_unlink");
    // Unlocked explicitly, as a child forked meanwhile shares the descriptor.
    setLock(fd_, F_UNLCK);
    ::close(fd_);
}

}  // namespace ProcessSingleton
