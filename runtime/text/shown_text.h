// Outside input (paths, parameter values, names from peers) made safe to
// print in a message line on a terminal.
#pragma once

#include <cstddef>
#include <string>

namespace glr {

// The most of a value that an error line quotes.
inline constexpr size_t kQuotedValueLimit = 200;

// `text` safe to print on a terminal: control bytes other than tab, DEL, the
// two bytes of a C1 control in UTF-8 (U+0080 to U+009F) and bytes that are
// no part of a valid UTF-8 sequence are written as \xNN.
// At most `limit` characters are kept (a UTF-8 sequence or an escape counts
// as one); `cut` tells whether any were dropped.
std::string escaped(const std::string& text, size_t limit = std::string::npos, bool* cut = nullptr);

// The column at which byte `at` of `text` shows in escaped(text), counting
// a kept UTF-8 sequence or tab as one column and an escape as four: the
// width of a marked range. A byte inside a sequence gives the column of the
// sequence, one at or past the end the width of the whole text.
size_t escapedColumn(const std::string& text, size_t at);

// What a marker line puts before its marker to stand under byte `at` of
// escaped(text), the marker line starting at the same column as the text:
// a tab under each kept tab (which reaches the same tab stop), spaces under
// everything else.
std::string escapedIndent(const std::string& text, size_t at);

// `text` escaped as above in single quotes, cut after kQuotedValueLimit
// characters with "..." behind the closing quote.
std::string quoted(const std::string& text);

}  // namespace glr
