/*
 * Makes and recognises a process's private object table, and searches and edits the entries of a
 * table. A private table is one mapping with a tag behind it, which ownPrivateTable() checks
 * before it turns a bare address into a pointer. Entries stay packed at the front, so `count`
 * marks both the end of a search and the place of the next append. The entry methods do not take
 * the table's mutex themselves.
 */
#include "runtime/object_table.h"

#include "runtime/fault_free_read.h"
#include "runtime/system_failure.h"
#include "runtime/system_helpers.h"

#include <cstring>

namespace ProcessSingleton {
namespace {

// Follows a private table in its mapping.
struct PrivateTableTag {
    static constexpr uint64_t kMagic = 0x4f626a5461626c65ull;
    uint64_t magic;
    uint64_t address;
};

PrivateTableTag* tagOf(ObjectTable* table) {
    return reinterpret_cast<PrivateTableTag*>(reinterpret_cast<char*>(table) + sizeof(ObjectTable));
}

// Entries in use, bounded by the table's capacity whatever the count word says.
uint64_t inUse(const ObjectTable& table) {
    return table.count < ObjectTable::kCapacity ? table.count : ObjectTable::kCapacity;
}

}  // namespace

ObjectTable* createPrivateTable() {
    const size_t bytes = sizeof(ObjectTable) + sizeof(PrivateTableTag);
    auto* table = static_cast<ObjectTable*>(allocatePages(bytes, kPagesReadWrite));
    if (!table) failSystemCall("mmap");
    // Zero bytes give an unlocked mutex and a count of 0. The tag lies in the cleared range, so it
    // is written afterwards.
    std::memset(static_cast<void*>(table), 0, bytes);
    *tagOf(table) = {PrivateTableTag::kMagic, reinterpret_cast<uint64_t>(table)};
    return table;
}

ObjectTable* ownPrivateTable(uint64_t address) {
    if (address == 0 || address % pageSize() != 0) return nullptr;
    PrivateTableTag tag;
    if (readWithoutFault(reinterpret_cast<const void*>(address + sizeof(ObjectTable)), &tag, sizeof tag) !=
        FaultFreeRead::copied)
        return nullptr;
    // The recorded address must match as well, so a copy of a table at another address is not
    // accepted.
    if (tag.magic != PrivateTableTag::kMagic || tag.address != address) return nullptr;
    return reinterpret_cast<ObjectTable*>(address);
}

ObjectTableEntry* ObjectTable::findByName(const char* name) {
    for (uint64_t i = 0; i < inUse(*this); ++i)
        if (std::strncmp(entries[i].name, name, sizeof entries[i].name) == 0) return &entries[i];
    return nullptr;
}

ObjectTableEntry* ObjectTable::findByObject(const void* object) {
    for (uint64_t i = 0; i < inUse(*this); ++i)
        if (entries[i].object == object) return &entries[i];
    return nullptr;
}

void ObjectTable::append(const char* name, uint64_t size, void* object) {
    ObjectTableEntry& entry = entries[count++];
    // Clearing all 24 bytes first keeps the last one zero, as at most 23 are copied.
    std::memset(entry.name, 0, sizeof entry.name);
    std::strncpy(entry.name, name, sizeof entry.name - 1);
    entry.size = size;
    entry.references = 1;
    entry.object = object;
}

// The table must not be empty. Removing A from A, B, C leaves C, B, so pointers to the removed or
// the last entry must not be used afterwards. The object itself is not freed.
void ObjectTable::remove(ObjectTableEntry* entry) {
    *entry = entries[--count];
}

}  // namespace ProcessSingleton
