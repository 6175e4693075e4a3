// The per-user shared-memory directory through which every copy of this code
// in a process finds that process's private object table: one entry per
// process (id, start time, table address). An exclusive lock on the
// directory object serialises its users; the kernel drops the lock of a
// process that ends, so a crashed holder never blocks the others.
#pragma once

#include <sys/types.h>

#include <cstdint>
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
    // its signatures are missing and resetting it, with a warning, when its
    // header is damaged. Ends the process (exit 1) when the object belongs to
    // another user or other users may write to it.
    static ProcessDirectory open();
    ProcessDirectory(ProcessDirectory&& other) noexcept;
    ProcessDirectory(const ProcessDirectory&) = delete;
    ProcessDirectory& operator=(const ProcessDirectory&) = delete;
    // Releases the lock if close() was not called.
    ~ProcessDirectory();

    // Removes entries of processes that have ended, including those whose id
    // now belongs to a later process (their start times differ).
    void purge();
    // This process's table, or null. An entry of this process whose address is
    // not a table this process made is removed.
    ObjectTable* findOwnTable();
    // Adds this process's entry; false when the directory is full.
    bool addOwnTable(ObjectTable* table);
    void removeOwnEntry();
    uint64_t processCount() const { return words_[kCountWord]; }

    // Releases the lock and unmaps. With `giveUp` the shared-memory name is
    // removed too, but only when no process entries remain.
    void close(bool giveUp);

    // "GLW_GLB_ObjectRegistry<uid>".
    static std::string name();
    // Test-only: this copy of the code uses `name` instead of the per-user
    // name, so that tests neither disturb nor see real directories.
    static void useNameForTesting(const std::string& name);

private:
    // Word 4 held the lock holder's semaphore handle; the lock needs none and it stays 0.
    static constexpr size_t kCountWord = 5;
    static constexpr size_t kFirstEntryWord = 6;
    static constexpr size_t kHandleWord = 2045;

    ProcessDirectory(int fd, uint64_t* words);
    static size_t mappedBytes();
    static void validate(uint64_t* words);
    uint64_t* entry(size_t i) const { return words_ + kFirstEntryWord + 3 * i; }
    void removeEntry(size_t i);
    bool isOwnEntry(size_t i) const;

    int fd_;  // holds the lock
    uint64_t* words_;
    pid_t pid_;
    uint64_t startTime_;
};

}  // namespace ProcessSingleton
