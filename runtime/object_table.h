// The process-wide table of process singleton objects. The singleton registry
// library hands out a table of this same layout, so the layout is fixed.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>

namespace ProcessSingleton {

struct ObjectTableEntry {
    char name[24];  // at most 23 characters and a terminating zero
    uint64_t size;  // doubles as the type check
    uint64_t references;
    void* object;
};
static_assert(sizeof(ObjectTableEntry) == 48, "entry layout is fixed");

struct ObjectTable {
    static constexpr size_t kCapacity = 680;

    union {
        pthread_mutex_t mutex;  // all zero bytes: a default mutex
        unsigned char mutexBytes[48];
    };
    uint8_t closed;  // the table has been given up; a new one is made
    uint64_t count;
    ObjectTableEntry entries[kCapacity];

    // The entry whose name matches over its 24 bytes, or null.
    ObjectTableEntry* findByName(const char* name);
    // The entry holding `object`, or null.
    ObjectTableEntry* findByObject(const void* object);
    // Appends an entry with reference count 1; the caller checks for room.
    void append(const char* name, uint64_t size, void* object);
    // Removes `entry`; the last entry moves into its place.
    void remove(ObjectTableEntry* entry);
};
static_assert(sizeof(ObjectTable) == 32704, "table layout is fixed");
static_assert(offsetof(ObjectTable, closed) == 48 && offsetof(ObjectTable, count) == 56 &&
                  offsetof(ObjectTable, entries) == 64,
              "table layout is fixed");

// A new private table for this process, zeroed, followed in its mapping by a
// tag that records its own address.
ObjectTable* createPrivateTable();
// The private table at `address` when this process made one there, else null.
// The address comes from shared memory that other processes write, so it is
// checked without reading through it.
ObjectTable* ownPrivateTable(uint64_t address);

}  // namespace ProcessSingleton
