#include "runtime/process_singleton.h"

#include "runtime/environment.h"
#include "runtime/object_table.h"
#include "runtime/process_directory.h"
#include "runtime/process_exit.h"
#include "runtime/singleton_registry_library.h"
#include "runtime/system_failure.h"
#include "runtime/system_helpers.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>

namespace ProcessSingleton {
namespace {

// Serialises this copy's acquire and release calls.
pthread_mutex_t acquireMutex = PTHREAD_MUTEX_INITIALIZER;
ObjectTable* cachedTable = nullptr;
bool exitStepAdded = false;

// At exit this process leaves the directory, unless its table was already
// given up with its last object. While an acquire or release holds the
// table (another thread, or this one ending the process from inside it), the
// entry stays: the next process to open the directory purges it.
void leaveDirectoryAtExit() {
    if (pthread_mutex_trylock(&acquireMutex) != 0) return;
    const bool open = cachedTable && !cachedTable->closed;
    pthread_mutex_unlock(&acquireMutex);
    if (!open) return;
    ProcessDirectory directory = ProcessDirectory::open();
    directory.purge();
    directory.removeOwnEntry();
    directory.close(true);
}

// This process's private table, created and entered into the directory when
// no copy of the code has done so yet.
ObjectTable* findOrCreatePrivateTable() {
    ProcessDirectory directory = ProcessDirectory::open();
    directory.purge();
    if (ObjectTable* table = directory.findOwnTable()) return table;
    if (directory.processCount() >= ProcessDirectory::kMaxProcesses) {
        directory.close(false);
        throw std::system_error(
            EPERM, std::generic_category(),
            "process object directory full: " + std::to_string(ProcessDirectory::kMaxProcesses) +
                " processes of this user hold process objects");
    }
    ObjectTable* table = createPrivateTable();
    directory.addOwnTable(table);
    if (!exitStepAdded) {
        addExitStep(leaveDirectoryAtExit, "leaving the process object directory");
        exitStepAdded = true;
    }
    directory.close(false);
    return table;
}

// Returns the private table with its mutex locked; the caller holds acquireMutex.
ObjectTable* lockPrivateTable() {
    for (;;) {
        if (!cachedTable) cachedTable = findOrCreatePrivateTable();
        pthread_mutex_lock(&cachedTable->mutex);
        if (!cachedTable->closed) return cachedTable;
        pthread_mutex_unlock(&cachedTable->mutex);
        cachedTable = nullptr;
    }
}

// The last object of the private table is gone: the process leaves the
// directory and the table is given up; the next acquire makes a new one.
void givePrivateTableUp(ObjectTable& table) {
    ProcessDirectory directory = ProcessDirectory::open();
    directory.purge();
    directory.removeOwnEntry();
    directory.close(true);
    table.closed = 1;
}

// Holds the object table's mutex and, for the private table, this copy's
// acquire mutex. Acquiring may create the private table; releasing needs one.
class TableLock {
public:
    TableLock(SingletonRegistryLibrary* library, bool mayCreate) : private_(!library) {
        if (library) {
            table_ = library->table();
            pthread_mutex_lock(&table_->mutex);
            return;
        }
        pthread_mutex_lock(&acquireMutex);
        if (!mayCreate && !cachedTable) {
            pthread_mutex_unlock(&acquireMutex);
            throw std::system_error(EPERM, std::generic_category(), "no process object table");
        }
        try {
            table_ = lockPrivateTable();
        } catch (...) {
            pthread_mutex_unlock(&acquireMutex);
            throw;
        }
    }
    ~TableLock() {
        pthread_mutex_unlock(&table_->mutex);
        if (private_) pthread_mutex_unlock(&acquireMutex);
    }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

    ObjectTable& table() { return *table_; }

private:
    bool private_;
    ObjectTable* table_ = nullptr;
};

bool useRegistryLibrary() {
    std::string value;
    if (!GLWEnvironmentVariables::try_get_env("GLINTRUN_USE_SINGLETON_REGISTRY", value, false)) return true;
    return parseBool(value.c_str(), nullptr);
}

}  // namespace

PointerBase::PointerBase() {
    if (!useRegistryLibrary()) return;
    library_ = new SingletonRegistryLibrary();
    if (!library_->usable()) {
        delete library_;
        library_ = nullptr;
    }
}

PointerBase::~PointerBase() {
    delete library_;
}

void PointerBase::acquire(const char* name, size_t size) {
    if (std::strlen(name) > kMaxNameLength)
        throw std::invalid_argument(std::string("process object name longer than ") +
                                    std::to_string(kMaxNameLength) + " characters: \"" + name + "\"");
    try {
        acquireLocked(name, size);
    } catch (const EndProcess& end) {
        exitProcess(end.status);
    }
}

void PointerBase::acquireLocked(const char* name, size_t size) {
    TableLock lock(library_, true);
    ObjectTable& table = lock.table();
    if (ObjectTableEntry* entry = table.findByName(name)) {
        if (entry->size != size) abortWithGlintrunError("ObjectRegistry", "type mismatch");
        ++entry->references;
        object_ = entry->object;
        return;
    }
    if (table.count >= ObjectTable::kCapacity) abortWithGlintrunError("ObjectRegistry", "registry full");
    void* object = allocatePages(size, kPagesReadWrite);
    if (!object) throw std::bad_alloc();
    try {
        construct(object);
    } catch (...) {
        freePages(object, size);
        throw;
    }
    table.append(name, size, object);
    object_ = object;
}

void PointerBase::release(const char*, size_t) {
    TableLock lock(library_, false);
    ObjectTable& table = lock.table();
    ObjectTableEntry* entry = table.findByObject(object_);
    if (!entry) return;
    void* object = object_;
    object_ = nullptr;
    if (--entry->references != 0) return;
    const size_t size = entry->size;
    table.remove(entry);
    destruct(object);
    freePages(object, size);
    if (!library_ && table.count == 0) givePrivateTableUp(table);
}

}  // namespace ProcessSingleton
