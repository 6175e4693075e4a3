#include "runtime/object_table.h"

#include <cstring>

namespace ProcessSingleton {
namespace {

// Entries in use, bounded by the table's capacity whatever the count word says.
uint64_t inUse(const ObjectTable& table) {
    return table.count < ObjectTable::kCapacity ? table.count : ObjectTable::kCapacity;
}

}  // namespace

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
    std::memset(entry.name, 0, sizeof entry.name);
    std::strncpy(entry.name, name, sizeof entry.name - 1);
    entry.size = size;
    entry.references = 1;
    entry.object = object;
}

void ObjectTable::remove(ObjectTableEntry* entry) {
    *entry = entries[--count];
}

}  // namespace ProcessSingleton
