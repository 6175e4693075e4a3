#include "script_check.h"

#include <cstdio>
#include <cstdlib>

namespace periph_rig {

void check(const std::string& step, uint64_t expected, uint64_t actual) {
    if (expected == actual) return;
    char values[64];
    std::snprintf(values, sizeof values, "expected 0x%llx, actual 0x%llx",
                  static_cast<unsigned long long>(expected), static_cast<unsigned long long>(actual));
    fail(step, values);
}

void fail(const std::string& step, const std::string& what) {
    std::fprintf(stderr, "step %s: %s\n", step.c_str(), what.c_str());
    std::fflush(nullptr);
    // Quick exit: a failure inside a simulation thread must not unwind it.
    std::_Exit(1);
}

}  // namespace periph_rig
