/*
 * Writes caret markers under part of a line and puts a prefix before the lines of a text.
 */
#include "runtime/text/marked_text.h"

#include <algorithm>

#include "runtime/text/shown_text.h"

namespace glr {

void writeMarkedRange(std::ostream& os, const std::string& line, size_t begin, size_t end, bool trim,
                      const std::string& prefix) {
    const size_t e = std::min(end, line.size());
    // Both offsets are clamped, so a range beyond the line marks its end with one '^'.
    size_t b = std::min(begin, e);
    size_t stop = e;
    if (trim) {
        const size_t first = line.find_first_not_of(' ', b);
        // A non-space character inside the range guarantees that the backward loop stops. For "a
        // bc " with the range [1, 6) the marker covers [3, 5).
        if (first != std::string::npos && first < e) {
            b = first;
            while (line[stop - 1] == ' ') --stop;
        }
    }
    const size_t first = escapedColumn(line, b);
    const size_t last = escapedColumn(line, stop);
    os << prefix << escaped(line) << '\n'
       << prefix << escapedIndent(line, b) << std::string(std::max<size_t>(last - first, 1), '^')
       << "--- HERE\n";
}

void writePrefixedLines(std::ostream& os, const std::string& text, const std::string& prefix, bool trimEnd) {
    size_t length = text.size();
    if (trimEnd) {
        while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\n')) --length;
    }
    std::string out = prefix;
    out.reserve(prefix.size() + length);
    for (size_t i = 0; i < length; ++i) {
        out.push_back(text[i]);
        // The prefix also follows a final newline, so without trimEnd "a\n" ends with a line
        // holding only the prefix.
        if (text[i] == '\n') out += prefix;
    }
    os << out << '\n';
}

}  // namespace glr
