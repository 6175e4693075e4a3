#include "runtime/process_ending.h"

#include "runtime/singleton_registry.h"

namespace glr {

namespace {

constexpr const char* kProcessEndingKey = "glrProcessEnding";

std::atomic<ProcessEnding*> g_found{nullptr};

ProcessEnding* findOrMake() {
    static std::mutex finding;
    // Set while this thread looks the record up: a lookup that ends the
    // process comes back here and takes this copy's own.
    thread_local bool looking = false;
    if (looking) {
        static ProcessEnding standIn;
        return &standIn;
    }
    const std::lock_guard<std::mutex> lock(finding);
    if (ProcessEnding* found = g_found.load()) return found;
    looking = true;
    auto* found = findOrMakeSingleton<ProcessEnding>(kProcessEndingKey);
    looking = false;
    g_found.store(found);
    return found;
}

}  // namespace

ProcessEnding& processEnding() {
    if (ProcessEnding* found = g_found.load()) return *found;
    return *findOrMake();
}

}  // namespace glr
