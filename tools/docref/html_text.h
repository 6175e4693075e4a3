// The pieces of HTML text the component reference's pages share.
#pragma once

#include <cstdint>
#include <string>

namespace zrk::docref {

// `text` with &, <, > and " as entities.
std::string escaped(const std::string& text);

// "0x" and `value` in at least `digits` upper-case hexadecimal digits.
std::string hex(uint64_t value, int digits);

// A page's opening up to its body, with its title and the tables' style.
std::string head(const char* title);

// A page's closing.
extern const char* const kTail;

// The cell text of a type where a block is not mapped, and where a core has
// no line for it.
extern const char* const kUnmappedCell;
extern const char* const kNoLineCell;

}  // namespace zrk::docref
