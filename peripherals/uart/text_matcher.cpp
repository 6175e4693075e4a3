/*
 * Streaming Knuth-Morris-Pratt search: setText builds the table of fallback lengths, and feed
 * follows it on a mismatch, so no past character is needed again.
 */
#include "peripherals/uart/text_matcher.h"

namespace loom::periph {

void TextMatcher::setText(const std::string& text) {
    text_ = text;
    fallback_.assign(text_.size() + 1, 0);
    size_t k = 0;
    for (size_t i = 1; i < text_.size(); ++i) {
        while (k > 0 && text_[i] != text_[k]) k = fallback_[k];
        if (text_[i] == text_[k]) ++k;
        fallback_[i + 1] = k;
    }
    position_ = 0;
}

bool TextMatcher::feed(char c) {
    if (text_.empty()) return false;
    // After a full match position_ is past the last character; falling back first keeps the index
    // valid.
    if (position_ == text_.size()) position_ = fallback_[position_];
    while (position_ > 0 && text_[position_] != c) position_ = fallback_[position_];
    if (text_[position_] == c) ++position_;
    return position_ == text_.size();
}

}  // namespace loom::periph
