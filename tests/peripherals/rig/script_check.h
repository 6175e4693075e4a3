// A failed check of a scenario script ends the process at once with the
// step, the expected and the actual value: one scenario runs per process.
#pragma once

#include <cstdint>
#include <string>

namespace periph_rig {

// Prints "step <step>: expected <expected>, actual <actual>" on standard
// error and exits with status 1 when the two differ.
void check(const std::string& step, uint64_t expected, uint64_t actual);
// Prints "step <step>: <what>" on standard error and exits with status 1.
[[noreturn]] void fail(const std::string& step, const std::string& what);

}  // namespace periph_rig
