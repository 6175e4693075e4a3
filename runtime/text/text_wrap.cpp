/*
 * Wraps text in one forward pass: the main loop looks at the character under pos_ and handles
 * newlines, blank runs, words and single punctuation marks each in its own way, appending to the
 * caller's string. These steps share column_, the length of the line so far, and indent_, the
 * blanks that a break puts before the next line. A newline in the input starts a paragraph, whose
 * leading blanks and bullet set indent_ anew.
 */
#include "runtime/text/text_wrap.h"

#include <algorithm>
#include <cstring>

namespace glr {

namespace {

bool isSpaceOrTab(char c) {
    return c == ' ' || c == '\t';
}

bool isWordChar(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || u >= 0x80;
}

// Punctuation that stays attached to the word it directly follows.
bool isWordTail(char c) {
    // strchr also finds the terminating null, so '\0' has to be ruled out first.
    return c != '\0' && std::strchr("!\"%'),-.:;]_}", c) != nullptr;
}

}  // namespace

// Capping indent_ at width_ - 2 leaves at least one usable column after a break, without which
// word() could not advance. width_ is declared first, so the other initialisers can read it.
TextWrapper::TextWrapper(const char* begin, const char* end, const WrapOptions& options, std::string& out)
    : width_(std::max<uint32_t>(options.width, 2)),
      splitGap_(std::min(options.splitGap, width_ - 2)),
      indent_(std::min(options.indent, width_ - 2)),
      pos_(begin),
      end_(end),
      out_(out),
      floor_(out.size()) {}

void TextWrapper::trimLineEnd() {
    while (out_.size() > floor_ && isSpaceOrTab(out_.back())) out_.pop_back();
}

void TextWrapper::lineBreak() {
    trimLineEnd();
    out_.push_back('\n');
    out_.append(indent_, ' ');
    column_ = indent_;
}

void TextWrapper::append(const char* p, size_t n) {
    out_.append(p, n);
    column_ += static_cast<uint32_t>(n);
}

// A bullet ("* ", "** ", ... then text) widens the indent so that
// continuation lines align with the bullet's text.
void TextWrapper::startParagraph(const char* firstNonBlank) {
    paragraphStart_ = false;
    const char* p = firstNonBlank;
    while (p < end_ && *p == '*') ++p;
    const size_t stars = static_cast<size_t>(p - firstNonBlank);
    if (stars == 0 || end_ - p < 3 || p[0] != ' ' || isSpaceOrTab(p[1]) || p[1] == '\n') return;
    // For "  * text", indent_ is 2 from the blanks and becomes 2 + 1 + 1 = 4, the column of the
    // text.
    indent_ = static_cast<uint32_t>(std::min<size_t>(indent_ + stars + 1, width_ - 2));
}

void TextWrapper::blankRun() {
    const char* start = pos_;
    while (pos_ < end_ && isSpaceOrTab(*pos_)) ++pos_;
    const size_t n = static_cast<size_t>(pos_ - start);
    if (paragraphStart_) {
        indent_ = static_cast<uint32_t>(std::min<size_t>(n, width_ - 2));
        startParagraph(pos_);
    }
    // Blanks that do not fit are dropped, and the indent of the break takes their place.
    if (column_ + n <= width_ - 1)
        append(start, n);
    else
        lineBreak();
}

void TextWrapper::word() {
    const char* start = pos_;
    while (pos_ < end_ && isWordChar(*pos_)) ++pos_;
    if (pos_ < end_ && isWordTail(*pos_)) ++pos_;
    size_t rest = static_cast<size_t>(pos_ - start);
    const char* p = start;
    while (column_ + rest > width_ - 1) {
        // With width_ 10, splitGap_ 6, indent_ 0 and column_ 4, a word of 7 moves whole to the
        // next line. One of 12 exceeds the 9 columns of a full line, so 5 characters go here and 7
        // below.
        if (width_ - column_ > splitGap_ || indent_ + rest > width_ - 1) {
            const size_t piece = width_ - 1 - column_;
            append(p, piece);
            p += piece;
            rest -= piece;
        }
        lineBreak();
    }
    append(p, rest);
}

void TextWrapper::run() {
    out_.reserve(out_.size() + static_cast<size_t>(end_ - pos_) * 3 / 2);
    while (pos_ < end_) {
        const char c = *pos_;
        if (c == '\n') {
            ++pos_;
            // Cleared before the break, so that the new paragraph starts at column 0.
            indent_ = 0;
            lineBreak();
            paragraphStart_ = true;
            continue;
        }
        if (isSpaceOrTab(c)) {
            blankRun();
            continue;
        }
        if (paragraphStart_) startParagraph(pos_);
        if (isWordChar(c)) {
            word();
            continue;
        }
        if (column_ == width_ - 1) lineBreak();
        append(pos_++, 1);
    }
    trimLineEnd();
}

std::string wrapText(const char* begin, const char* end, const WrapOptions& options) {
    std::string out;
    wrapTextInto(begin, end, options, out);
    return out;
}

void wrapTextInto(const char* begin, const char* end, const WrapOptions& options, std::string& out) {
    if (begin == nullptr || end < begin) return;
    TextWrapper(begin, end, options, out).run();
}

}  // namespace glr
