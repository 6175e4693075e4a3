// The process's embedded Python interpreter: one record per process, shared
// through the named singleton registry by every copy of this code, counting
// the script hosts that hold the interpreter. The interpreter lock is free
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

    // Initialises Python for the first user and keeps its main thread state;
    // returns with the interpreter lock free.
    static void acquire();
    // Finalises Python, with the main thread state current, when the last
    // user leaves; a later acquire initialises it again.
    static void release();

    int32_t users = 0;
    _ts* mainThreadState = nullptr;
};

}  // namespace loom
