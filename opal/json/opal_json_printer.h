#pragma once
// The JSON text printers: WordJSON data (one value, or one request,
// notification or response message) as text on a stream, in five forms.
// The printers never throw for bad data: they write an "(encoding error: "
// text and return E_wordjson_encoding_error. Only the wrappers that take a
// value's size from its header word throw, for headers that are no valid
// encoding.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include "opal/core/opal_value.h"

namespace opal {
namespace r0main {

enum OpalJsonTextFormat : unsigned {
    Compact = 0,                  // JSON on one line, no blanks
    CompactWith64BitMarkers = 1,  // as Compact, numbers beyond 32 bits as marker objects
    Indented = 2,                 // one member or element per line, four spaces per level
    Annotated = 3,                // one-line dump with hexadecimal comments, unquoted names
    AnnotatedIndented = 4,        // the annotated dump laid out as Indented
};

// Containers and messages nest at most this deep; deeper data prints
// "(encoding error: nesting too deep)".
constexpr unsigned kMaxJsonPrintNesting = 256;

// Each prints the value at position (moved past what was printed) before
// end; depth 0 at the top. The annotated forms also take whether strings are
// quoted (object member names are not). Returns 0 or E_wordjson_encoding_error.
int printJsonCompact(const uint64_t*& position, const uint64_t* end, std::ostream& out, unsigned depth);
int printJsonCompactWith64BitMarkers(const uint64_t*& position, const uint64_t* end, std::ostream& out,
                                     unsigned depth);
int printJsonIndented(const uint64_t*& position, const uint64_t* end, std::ostream& out, unsigned depth);
int printJsonAnnotated(const uint64_t*& position, const uint64_t* end, std::ostream& out, unsigned depth,
                       bool quoted);
int printJsonAnnotatedIndented(const uint64_t*& position, const uint64_t* end, std::ostream& out,
                               unsigned depth, bool quoted);

// The value or message at words, which must fill exactly count words.
int printWordJsonAsJson(unsigned format, const uint64_t* words, size_t count, std::ostream& out);
// As printWordJsonAsJson, the count taken from the first word.
int printWordJsonMessageAsJson(unsigned format, const uint64_t* words, std::ostream& out);
// The text printWordJsonAsJson writes for the value at words (count from its
// first word); "(null)" for null words.
std::string wordJsonToJsonText(const uint64_t* words, unsigned format);

// prefix, "WordJSON: size=<n>, data=<words in hex>" and a line feed.
std::ostream& printWordJsonWords(const std::string& prefix, std::ostream& out, const uint64_t* words);
// prefix, "OpalMessage: ", the message in the annotated indented form and a
// line feed; then the word dump when asked.
std::ostream& printOpalMessage(const std::string& prefix, std::ostream& out, const uint64_t* words,
                               bool alsoWords);
// "0x..." per word separated by ", "; "(nullptr)" for null words.
std::ostream& printWordsHex(std::ostream& out, const uint64_t* words, size_t count);

// The value in the compact form.
std::ostream& operator<<(std::ostream& out, const OpalValue& value);

}  // namespace r0main
}  // namespace opal
