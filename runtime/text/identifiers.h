// Identifier tests and conversions, and the scanners for scoped identifiers
// ("A::B") and dotted protocol names ("VELK::loom.Signal").
#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace glr {

// Non-empty, a letter or '_' first, then letters, digits and '_'.
bool isIdentifier(const std::string& s);
// `s` turned into an identifier: other bytes become '_', a leading digit gets
// a '_' before it, and the empty text becomes "_".
std::string toIdentifier(const std::string& s);
// Scans identifier { "::" identifier } over [begin, end) (npos: to the end).
// (true, end) when the whole range has that form, else (false, the position
// of the offending character, or `end` when the range ran out).
std::pair<bool, size_t> scanScopedIdentifier(const std::string& s, size_t begin, size_t end);
// Scans a scoped identifier, one '.', and one identifier over [begin, end).
// Callers rely on the valid flag only.
std::pair<bool, size_t> findDottedNameEnd(const std::string& s, size_t begin, size_t end);

}  // namespace glr
