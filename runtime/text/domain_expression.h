// Reader and writer of flat domain lists: "name(item, item), name(item)".
#pragma once

#include "runtime/text/string_helpers.h"

#include <cstddef>
#include <ostream>
#include <utility>
#include <vector>

namespace glr {

struct DomainEntry {
    TextSpan name;                // trimmed of blanks
    std::vector<TextSpan> items;  // each trimmed; nested parentheses kept
};

// Appends the entries of [begin, end) to `out`. On a syntax error writes the
// message, the text and a caret line to `err` (when given) and returns false
// with the error position; entries read before the error stay in `out`.
std::pair<bool, size_t> parseDomainExpression(const std::string& text, std::vector<DomainEntry>& out,
                                              std::ostream* err, size_t begin, size_t end);
// "name(item, item)"; an entry without items gives "name()".
void writeDomainEntry(const DomainEntry& entry, std::ostream& os);

}  // namespace glr
