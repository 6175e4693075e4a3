#include "framework/port/null_port.h"

#include <cstdlib>
#include <mutex>

#include "runtime/singleton_registry.h"

namespace loom {

namespace {

NullPort* sharedNullPort = nullptr;

void unregisterNullPort() {
    unregisterSingleton(NullPort::kSingletonKey);
}

NullPort* findOrCreate() {
    auto* found = static_cast<NullPort*>(findSingleton(NullPort::kSingletonKey, true));
    if (found == nullptr) {
        // Lives until the process ends: other copies of the code may hold it.
        found = new NullPort;
        registerSingleton(NullPort::kSingletonKey, found);
    }
    std::atexit(unregisterNullPort);
    return found;
}

// Joins the registry at start-up, before any lookup needs the port.
[[maybe_unused]] NullPort* const startUpNullPort = NullPort::instance();

}  // namespace

NullPort* NullPort::instance() {
    static std::once_flag once;
    std::call_once(once, [] { sharedNullPort = findOrCreate(); });
    return sharedNullPort;
}

}  // namespace loom
