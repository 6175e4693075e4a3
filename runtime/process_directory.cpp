#include "runtime/process_directory.h"

#include "runtime/system_failure.h"
#include "runtime/system_helpers.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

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

// Opens (creating it when needed) the directory semaphore and waits for it.
// A lock held for over a second belongs to a process that died holding it:
// the semaphore is then removed and made afresh.
sem_t* lockDirectory() {
    const std::string name = ProcessDirectory::semaphoreName();
    for (;;) {
        sem_t* sem = sem_open(name.c_str(), O_CREAT, 0600, 1);
        if (sem == SEM_FAILED) failSystemCall("sem_open");
        timespec deadline;
        if (clock_gettime(CLOCK_REALTIME, &deadline) != 0) failSystemCall("clock_gettime");
        deadline.tv_sec += 1;
        int rc;
        while ((rc = sem_timedwait(sem, &deadline)) != 0 && errno == EINTR) {
        }
        if (rc == 0) return sem;
        if (errno != ETIMEDOUT) failSystemCall("sem_timedwait");
        if (sem_post(sem) != 0) failSystemCall("sem_post");
        if (sem_close(sem) != 0) failSystemCall("sem_close");
        sem_unlink(name.c_str());
    }
}

void unlockDirectory(sem_t* sem) {
    if (sem_post(sem) != 0) failSystemCall("sem_post");
    if (sem_close(sem) != 0) failSystemCall("sem_close");
}

bool processIsGone(uint64_t pid) {
    struct stat st;
    const std::string path = "/proc/" + std::to_string(pid);
    return stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

}  // namespace

uint64_t processStartTime(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file) failSystemCall(("fopen(\"" + path + "\"...)").c_str());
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
    unsigned long long start = 0;
    if (std::sscanf(commEnd,
                    ") %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                    &start) != 1)
        failStatParsing(pid, "sscanf fields 3-22");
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

ProcessDirectory ProcessDirectory::open() {
    sem_t* sem = lockDirectory();
    const int fd = shm_open(name().c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0) failSystemCall("shm_open");
    struct stat st;
    if (fstat(fd, &st) != 0) failSystemCall("fstat");
    const size_t bytes = mappedBytes();
    if (static_cast<size_t>(st.st_size) != bytes && ftruncate(fd, static_cast<off_t>(bytes)) != 0)
        failShm("ftruncate");
    void* mapping = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapping == MAP_FAILED) failShm("mmap");
    ::close(fd);

    auto* words = static_cast<uint64_t*>(mapping);
    if (words[0] != kSignature1 || words[1] != kSignature2) {
        std::memset(words, 0, bytes);
        words[0] = kSignature1;
        words[1] = kSignature2;
        words[2] = kDirectorySize;
        words[3] = kTableSize;
    }
    if (words[2] != kDirectorySize) abortWithGlintrunError("GlobalPointer", "table type mismatch");
    if (words[3] != kTableSize) abortWithGlintrunError("GlobalPointer", "pointer type mismatch");
    if (words[kHandleWord] != 0) abortWithGlintrunError("GlobalPointer", "unexpected handle in memory");
    if (words[kCountWord] > kMaxProcesses)
        abortWithGlintrunError("GlobalPointer", "process count out of range");
    words[kSemaphoreWord] = reinterpret_cast<uint64_t>(sem);
    words[kHandleWord] = 0;
    return ProcessDirectory(words);
}

ProcessDirectory::ProcessDirectory(uint64_t* words)
    : words_(words), pid_(getpid()), startTime_(processStartTime(pid_)) {}

ProcessDirectory::ProcessDirectory(ProcessDirectory&& other) noexcept
    : words_(other.words_), pid_(other.pid_), startTime_(other.startTime_) {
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
        const uint64_t pid = entry(i)[0];
        const bool stale = pid == static_cast<uint64_t>(pid_) ? !isOwnEntry(i) : processIsGone(pid);
        if (stale)
            removeEntry(i);
        else
            ++i;
    }
}

ObjectTable* ProcessDirectory::findOwnTable() const {
    for (size_t i = 0; i < words_[kCountWord]; ++i)
        if (isOwnEntry(i)) return reinterpret_cast<ObjectTable*>(entry(i)[2]);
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
    auto* sem = reinterpret_cast<sem_t*>(words_[kSemaphoreWord]);
    words_[kSemaphoreWord] = 0;
    const bool removeName = giveUp && words_[kCountWord] == 0;
    if (munmap(words_, mappedBytes()) != 0) failSystemCall("munmap");
    words_ = nullptr;
    if (removeName && shm_unlink(name().c_str()) != 0 && errno != ENOENT) failSystemCall("shm_unlink");
    unlockDirectory(sem);
}

}  // namespace ProcessSingleton
