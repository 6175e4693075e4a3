// The per-user shared-memory directory through which every copy of this code
// in a process finds that process's private object table: one entry per
// process (id, start time, table address), guarded across processes by a
// named semaphore.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <semaphore.h>
#include <string>

namespace ProcessSingleton {

struct ObjectTable;

// Clock ticks since boot at which process `pid` started (field 22 of
// /proc/<pid>/stat). Ends the process when the file cannot be read or parsed.
uint64_t processStartTime(pid_t pid);

class ProcessDirectory {
public:
    static constexpr uint64_t kSignature1 = 0x7b3d1c97b3d1c97bull;
    static constexpr uint64_t kSignature2 = 0x5a8aec05a8aec05ull;
    static constexpr uint64_t kDirectorySize = 0x3ff0;
    static constexpr uint64_t kTableSize = 32704;
    static constexpr size_t kMaxProcesses = 679;

    // Takes the directory lock and maps the directory, initialising it when
    // its signatures are missing; aborts when it holds another layout.
    static ProcessDirectory open();
    ProcessDirectory(ProcessDirectory&& other) noexcept;
    ProcessDirectory(const ProcessDirectory&) = delete;
    ProcessDirectory& operator=(const ProcessDirectory&) = delete;
    // Releases the lock if close() was not called.
    ~ProcessDirectory();

    // Removes entries of dead processes and of earlier processes with this id.
    void purge();
    // This process's table, or null.
    ObjectTable* findOwnTable() const;
    // Adds this process's entry; false when the directory is full.
    bool addOwnTable(ObjectTable* table);
    void removeOwnEntry();
    uint64_t processCount() const { return words_[kCountWord]; }

    // Releases the lock and unmaps. With `giveUp` the shared-memory name is
    // removed too, but only when no process entries remain.
    void close(bool giveUp);

    // The names in use: "GLW_GLB_ObjectRegistry<uid>" and its "_lk" semaphore.
    static std::string name();
    static std::string semaphoreName() { return name() + "_lk"; }
    // Test-only: this copy of the code uses `name` instead of the per-user
    // name, so that tests neither disturb nor see real directories.
    static void useNameForTesting(const std::string& name);

private:
    static constexpr size_t kSemaphoreWord = 4;
    static constexpr size_t kCountWord = 5;
    static constexpr size_t kFirstEntryWord = 6;
    static constexpr size_t kHandleWord = 2045;

    explicit ProcessDirectory(uint64_t* words);
    static size_t mappedBytes();
    uint64_t* entry(size_t i) const { return words_ + kFirstEntryWord + 3 * i; }
    void removeEntry(size_t i);
    bool isOwnEntry(size_t i) const;

    uint64_t* words_;
    pid_t pid_;
    uint64_t startTime_;
};

}  // namespace ProcessSingleton
