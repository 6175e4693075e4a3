// UTF-8 as the layer's JSON text carries it. Strings are bytes; JSON text is
// UTF-8, so the printer passes well-formed sequences through unchanged and
// writes every byte that starts none as the replacement character U+FFFD,
// and the parser turns each \u escape (a surrogate pair joined) into the
// UTF-8 of its code point, with U+FFFD for a surrogate left unpaired.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace opal {
namespace r0main {

constexpr uint32_t kReplacementCharacter = 0xFFFD;

// The length of the well-formed UTF-8 sequence that starts `chars` and ends
// within `length` bytes (1 for ASCII), or 0 when the first byte starts none:
// a stray continuation byte, an overlong form, a surrogate, a code point
// above U+10FFFF or a sequence cut short.
size_t utf8SequenceLength(const char* chars, size_t length);

// Appends the UTF-8 of a Unicode scalar value (a code point up to U+10FFFF
// that is no surrogate); anything else appends U+FFFD.
void appendUtf8(std::string& out, uint32_t codePoint);

// The largest length up to `limit` that cuts `text` before a character
// rather than inside one: a cut at a continuation byte steps back to the
// byte that starts its sequence.
inline size_t utf8CutBefore(const std::string& text, size_t limit) {
    if (limit >= text.size()) return text.size();
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

}  // namespace r0main
}  // namespace opal
