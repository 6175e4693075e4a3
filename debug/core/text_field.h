// Fixed-size text fields of the debug-interface records.
#pragma once

#include <cstddef>

namespace quorix {

// Every text field of the debug-interface records is this long, terminator
// included.
constexpr std::size_t kTextFieldSize = 1024;

}  // namespace quorix

// Fills a 1024-byte field: at most 1023 characters of `source`, the rest of
// the field zero. A longer text is cut, never refused. A null source only
// clears the first byte.
void copyToField1024(char* destination, const char* source);

// The same rule for a field of any size (at least 1 byte).
void copyToTextField(char* destination, std::size_t fieldSize, const char* source);
