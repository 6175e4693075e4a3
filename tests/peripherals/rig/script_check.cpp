#include "script_check.h"

#include <cstdio>
#include <cstdlib>

namespace periph_rig {

void check(const std::string& step, uint64_t expected, uint64_t actual) {
    if (expected == actual) return;
    std::fprintf(stderr, "step %s: expected 0x%llx, actual 0x%llx\n", step.c_str(),
                 static_cast<unsigned long long>(expected), static_cast<unsigned long long>(actual));
    std::fflush(nullptr);
    // Quick exit: a failure inside a simulation thread must not unwind it.
    std::_Exit(1);
}

}  // namespace periph_rig
