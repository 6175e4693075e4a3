// Finds every occurrence of a text in a stream of characters fed one at a
// time, as string search does: on a mismatch the match goes on from the
// longest prefix of the text that ends the characters seen, so that an
// occurrence overlapping a false start ("ENEND" for "END") is found. The
// position is as wide as the text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace loom::periph {

class TextMatcher {
public:
    // A new text to look for; the match starts over.
    void setText(const std::string& text);
    // Forgets the characters seen so far.
    void restart() { position_ = 0; }

    // True when `c` completes an occurrence of the text; never for an empty
    // text.
    bool feed(char c);

    const std::string& text() const { return text_; }
    // The number of text characters matched so far.
    size_t position() const { return position_; }

private:
    std::string text_;
    // fallback_[k]: the length of the longest proper prefix of the text's
    // first k characters that is also their suffix.
    std::vector<size_t> fallback_;
    size_t position_ = 0;
};

}  // namespace loom::periph
