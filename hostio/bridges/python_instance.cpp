#define PY_SSIZE_T_CLEAN
#include <Python.h>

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

void PythonInstance::acquire() {
    PythonInstance& record = *instance();
    if (record.users == 0) {
        // Without Python's signal handlers: the simulator keeps its own.
        Py_InitializeEx(0);
        record.mainThreadState = PyThreadState_Get();
        PyEval_SaveThread();
    }
    ++record.users;
}

void PythonInstance::release() {
    PythonInstance& record = *instance();
    if (record.users <= 0) return;
    if (--record.users > 0) return;
    PyEval_RestoreThread(record.mainThreadState);
    Py_Finalize();
    record.mainThreadState = nullptr;
}

}  // namespace loom
