// Byte dumps for diagnostic output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>

// Writes each byte as a space and two lower-case hex digits (from the last
// byte down when `reverse`), a newline and `indent` after every 16th byte that
// is not the last, and with `endLine` a final newline and flush. The stream's
// fill, width and flags are restored.
std::ostream& dumpHexBytes(std::ostream& out, const uint8_t* bytes, size_t count, const char* indent,
                           bool reverse, bool endLine);
