/*
 * Points the process at the tests' registry library through the environment and gives the process
 * directory a name of its own, which an exit handler unlinks from shared memory.
 */
#include "tests/support/process_names.h"

#include "runtime/process_directory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace zrk_test {
namespace {

pid_t namingProcess = 0;

// Built on first use, before usePrivateProcessNames registers the exit handler, so the string is
// still alive when the handler reads it.
std::string& directoryName() {
    static std::string name;
    return name;
}

// Forked children (death tests) share their parent's names and leave them be.
void removePrivateNames() {
    if (getpid() != namingProcess) return;
    shm_unlink(directoryName().c_str());
}

}  // namespace

void usePrivateProcessNames() {
    setenv("GLINTRUN_SINGLETON_REGISTRY", ZRK_TEST_REGISTRY_LIBRARY, 1);
    unsetenv("GLINTRUN_USE_SINGLETON_REGISTRY");

    namingProcess = getpid();
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    directoryName() = "zrk_test_" + std::to_string(namingProcess) + "_" + std::to_string(now);
    ProcessSingleton::ProcessDirectory::useNameForTesting(directoryName());
    std::atexit(removePrivateNames);
}

}  // namespace zrk_test
