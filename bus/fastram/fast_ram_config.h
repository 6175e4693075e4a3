// The fast RAM configuration: the process-wide record that says whether the
// fast RAM is used and which file configures it, and the settings that file
// fills (storage slabs, alias pairs, enabled masters, tracing, threading),
// which the fast RAM object embeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <string>

#include "bus/fastram/fast_ram_lock.h"

namespace FastRAM {

// The geometry of the fast RAM: a 40-bit address space cut into 64 MiB slabs
// of 4 KiB pages.
inline constexpr unsigned kAddressBits = 40;
inline constexpr uint64_t kAddressSpaceSize = uint64_t{1} << kAddressBits;
inline constexpr unsigned kSlabBits = 26;
inline constexpr uint64_t kSlabSize = uint64_t{1} << kSlabBits;
inline constexpr unsigned kPageBits = 12;
inline constexpr uint64_t kPageSize = uint64_t{1} << kPageBits;
inline constexpr size_t kSlabCount = size_t{1} << (kAddressBits - kSlabBits);

inline constexpr size_t kAliasCount = 8;
inline constexpr size_t kMasterIdCount = 16;
inline constexpr size_t kMasterIdSize = 64;  // 63 characters and the NUL
inline constexpr size_t kFileNameLength = 4096;

// The process singleton names of the configuration record and of the fast RAM.
inline constexpr const char* kConfigSingletonName = "FastRAMConfig";
inline constexpr const char* kFastRAMSingletonName = "FastRAM";

// The master id that enables every bus master.
inline constexpr const char* kAllMasters = "ALL";

// The process-wide record: made once per process from GLINTRUN_FASTRAM.
class FastRAMConfig {
public:
    // Reads GLINTRUN_FASTRAM under the environment mutex: a true word names
    // "FastRAM.cfg", a false word, an empty value or no variable leaves the
    // fast RAM off, and any other text is the file name (its first 4096
    // characters).
    FastRAMConfig();

    const char* fileName() const { return fileName_; }
    bool valid() const { return valid_ != 0; }

private:
    char fileName_[kFileNameLength + 1];
    uint8_t valid_;
};
static_assert(sizeof(FastRAMConfig) == kFileNameLength + 2, "file name and valid flag");

// The record, acquired under "FastRAMConfig" on the first call and released
// when the process exits.
FastRAMConfig& getConfig();

// The parameters of the fast RAM's own global exclusive monitor.
struct GlobalMonitorConfig {
    uint32_t number_of_monitors = 16;
    bool match_secure_state = true;
    bool match_access_width = false;
    bool apply_access_width_criteria_to_non_excl_stores = true;
    bool clear_on_stex_success = true;
    bool clear_on_stex_address_mismatch = true;
    bool clear_on_store_from_same_master = false;
    bool clear_on_atomic_from_same_master = true;
    uint32_t log2_granule_size = 6;
    int64_t granule_mask = -64;

    // One line per parameter: the prefix, the name padded to 47 characters,
    // "= " and the value.
    void print(std::ostream& os, const char* prefix) const;
};

// Two aliased ranges, in slab indices; `slabs` 0 marks a free entry.
struct AliasEntry {
    uint64_t lowerBase;
    uint64_t higherBase;
    uint64_t slabs;
};

// What the configuration file sets, with its defaults. The fast RAM object
// embeds one and reads its configuration file into it once, when it is made.
// Trace lines go to standard output, errors to standard error.
class Settings {
public:
    // `ownerSize` is the size of the object that embeds these settings, which
    // the trace report gives.
    explicit Settings(size_t ownerSize);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // Reads the whole file; returns only when every line was accepted, else
    // reports every error and throws ProcessSingleton::EndProcess with exit
    // code 1, which ends the process once the registry that builds the fast
    // RAM has let its locks go. An empty name, or a file that cannot be read
    // whole (not a regular file, a read error, more than 4 MiB), throw at
    // once after one line naming the file and why.
    void readConfiguration(const char* fileName);
    // Reads every line of a file's text; returns the number of errors.
    unsigned long readLines(const std::string& text);

    // Marks (add) or unmarks a slab-aligned range as storage.
    bool setStorage(uint64_t base, uint64_t size, bool add);
    // Makes two slab-aligned ranges of `size` bytes share one storage.
    bool addAlias(uint64_t base1, uint64_t base2, uint64_t size);
    // Switches tracing, printing the start-up report when it goes on.
    void setTrace(bool on);
    // Appends a master id (cut to 63 characters); false when the table is full.
    bool addMasterId(const char* id);
    // Whether a bus master created with this name may use the fast RAM.
    bool masterEnabled(const char* componentName) const;

    bool threadSafe() const { return threadSafe_; }
    bool tracing() const { return trace_; }
    bool allocateRam() const { return allocateRam_; }
    bool isStorage(size_t slabIndex) const { return storage_[slabIndex] != 0; }
    size_t aliasCount() const { return aliasCount_; }
    const AliasEntry& alias(size_t index) const { return aliases_[index]; }
    const GlobalMonitorConfig& globalMonitor() const { return globalMonitor_; }
    bool globalMonitorLocking() const { return globalMonitorLocking_; }
    size_t masterIdCount() const { return masterIdCount_; }
    const char* masterId(size_t index) const { return masterIds_[index]; }

private:
    friend class StorageLock;
    // One line of the file, by its first character; false counts an error.
    bool acceptLine(const char* line, unsigned long lineNumber);
    bool acceptMasterLine(const char* rest, unsigned long lineNumber);

    size_t ownerSize_;
    Mutex storageMutex_;
    bool threadSafe_ = true;
    bool trace_ = false;
    bool reportPrinted_ = false;
    bool allocateRam_ = false;
    bool globalMonitorLocking_ = true;
    uint8_t storage_[kSlabCount] = {};
    AliasEntry aliases_[kAliasCount] = {};
    size_t aliasCount_ = 0;
    GlobalMonitorConfig globalMonitor_;
    size_t masterIdCount_ = 0;
    char masterIds_[kMasterIdCount][kMasterIdSize] = {};
};

// Holds the storage mutex while the settings are thread-safe; it guards the
// storage flags, the alias table and the fast RAM's slab table.
class StorageLock : public OptionalLock {
public:
    explicit StorageLock(Settings& settings) : OptionalLock(settings.storageMutex_, settings.threadSafe_) {}
};

}  // namespace FastRAM
