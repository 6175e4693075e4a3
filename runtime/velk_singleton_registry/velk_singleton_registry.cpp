// The singleton registry library: one process-wide object table, the same for
// every copy of the runtime code that loads this library into the process's
// base namespace.
#include "runtime/object_table.h"

namespace {

// Zero-initialised: an unlocked default mutex, open, no entries.
ProcessSingleton::ObjectTable table;

}  // namespace

extern "C" __attribute__((visibility("default"))) ProcessSingleton::ObjectTable* velk_getSingletonRegistry() {
    return &table;
}
