#pragma once
// Shared by the text-helper tests.

#include <cstddef>
#include <string>

namespace runtime_text_test {

// The "not found" position that the scanners answer.
inline constexpr size_t npos = std::string::npos;

}  // namespace runtime_text_test
