#include "hostio/bridges/python_instance.h"

#include <cstdlib>
#include <mutex>

#include "runtime/singleton_registry.h"

namespace loom {

namespace {

PythonInstance* sharedInstance = nullptr;

void unregisterPythonInstance() {
    unregisterSingleton(PythonInstance::kSingletonKey);
}

PythonInstance* findOrCreate() {
    auto* found = static_cast<PythonInstance*>(findSingleton(PythonInstance::kSingletonKey, true));
    if (found == nullptr) {
        // Lives until the process ends: other copies of the code may hold it.
        found = new PythonInstance;
        registerSingleton(PythonInstance::kSingletonKey, found);
    }
    std::atexit(unregisterPythonInstance);
    return found;
}

// Joins the registry at start-up, before any component exists.
[[maybe_unused]] PythonInstance* const startUpPythonInstance = PythonInstance::instance();

}  // namespace

PythonInstance* PythonInstance::instance() {
    static std::once_flag once;
    std::call_once(once, [] { sharedInstance = findOrCreate(); });
    return sharedInstance;
}

}  // namespace loom
