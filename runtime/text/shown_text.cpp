#include "runtime/text/shown_text.h"

namespace glr {

namespace {

// The length of the valid UTF-8 sequence at `at`, or 0 when there is none
// (a stray continuation byte, a truncated, overlong or surrogate sequence,
// or a code point above U+10FFFF).
size_t utf8_sequence_length(const std::string& text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return 1;
    size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() - at < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        const unsigned char min = i == 1 ? low : 0x80;
        const unsigned char max = i == 1 ? high : 0xBF;
        if (next < min || next > max) return 0;
    }
    return length;
}

// The character that escaped() shows for the bytes at `at`: either a whole
// UTF-8 sequence kept as it is, or one byte written as \xNN.
struct ShownCharacter {
    size_t length;  // in bytes of the text
    bool escape;
};

// A C1 control (U+0080 to U+009F, among them U+009B, which terminals take
// as CSI) in UTF-8: 0xC2 followed by 0x80 to 0x9F.
bool is_c1_control(const std::string& text, size_t at) {
    return static_cast<unsigned char>(text[at]) == 0xC2 && at + 1 < text.size() &&
           static_cast<unsigned char>(text[at + 1]) <= 0x9F;
}

ShownCharacter shown_character(const std::string& text, size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const size_t length = utf8_sequence_length(text, at);
    // A C1 control's lead byte is escaped; its second byte, left stray, is
    // escaped in turn.
    if (length == 0 || (byte < 0x20 && byte != '\t') || byte == 0x7F || is_c1_control(text, at))
        return {1, true};
    return {length, false};
}

constexpr size_t kEscapeWidth = 4;  // "\xNN"

}  // namespace

std::string escaped(const std::string& text, size_t limit, bool* cut) {
    std::string out;
    size_t characters = 0;
    size_t at = 0;
    for (; at < text.size() && characters < limit; ++characters) {
        const ShownCharacter shown = shown_character(text, at);
        if (shown.escape) {
            static const char kHex[] = "0123456789abcdef";
            const auto byte = static_cast<unsigned char>(text[at]);
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out.append(text, at, shown.length);
        }
        at += shown.length;
    }
    if (cut) *cut = at < text.size();
    return out;
}

size_t escapedColumn(const std::string& text, size_t at) {
    size_t column = 0;
    for (size_t next = 0; next < text.size();) {
        const ShownCharacter shown = shown_character(text, next);
        next += shown.length;
        if (next > at) break;
        column += shown.escape ? kEscapeWidth : 1;
    }
    return column;
}

std::string escapedIndent(const std::string& text, size_t at) {
    std::string indent;
    for (size_t next = 0; next < text.size();) {
        const ShownCharacter shown = shown_character(text, next);
        const bool tab = text[next] == '\t';
        next += shown.length;
        if (next > at) break;
        if (tab) {
            indent += '\t';
        } else {
            indent.append(shown.escape ? kEscapeWidth : 1, ' ');
        }
    }
    return indent;
}

std::string quoted(const std::string& text) {
    bool cut = false;
    const std::string shown = escaped(text, kQuotedValueLimit, &cut);
    return "'" + shown + (cut ? "'..." : "'");
}

}  // namespace glr
