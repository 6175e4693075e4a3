// The process's embedded Python interpreter: one record per process, shared
// through the named singleton registry by every copy of this code, counting
// the script hosts that hold the interpreter (the interpreter's module
// initialises and finalises it). The interpreter lock is free
// whenever no Python work runs: whoever enters Python takes it with a thread
// state and gives it back afterwards.
#pragma once

#include <cstdint>

struct _ts;  // Python's thread state

namespace loom {

class PythonInstance {
public:
    static constexpr const char* kSingletonKey = "N2loom14PythonInstanceE";

    // The process's record, found in or added to the registry on first use.
    static PythonInstance* instance();

    int32_t users = 0;
    _ts* mainThreadState = nullptr;
};

}  // namespace loom
