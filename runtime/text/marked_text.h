// Pointing into a line of text with a marker line, and prefixing lines.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

namespace glr {

// Writes prefix + line (escaped for a terminal), then prefix, spaces up to
// `begin` and a run of '^' under [begin, end) (at least one), then
// "--- HERE"; the byte offsets are mapped through the escaping. With `trim`
// the run leaves out spaces at either end of the range unless it holds only
// spaces.
void writeMarkedRange(std::ostream& os, const std::string& line, size_t begin, size_t end, bool trim,
                      const std::string& prefix);
// Writes `text` with `prefix` before every line, and a final newline; with
// `trimEnd` trailing spaces and newlines of the text are dropped first.
void writePrefixedLines(std::ostream& os, const std::string& text, const std::string& prefix, bool trimEnd);

}  // namespace glr
