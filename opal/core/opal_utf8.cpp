/*
 * Measures and writes UTF-8 one character at a time. utf8SequenceLength asks leadByte what the
 * first byte permits and then checks the bytes after it, while appendUtf8 encodes in the other
 * direction.
 */
#include "opal/core/opal_utf8.h"

namespace opal {
namespace r0main {

namespace {

// The sequence length a lead byte announces and the range its second byte
// must fall in (which rules out overlong forms, surrogates and code points
// above U+10FFFF); later bytes are 0x80-0xBF.
struct LeadByte {
    size_t length;
    unsigned char secondLow;
    unsigned char secondHigh;
};

// The tests run upwards and each relies on the earlier ones having returned. Length 0 marks a byte
// that cannot start a sequence.
LeadByte leadByte(unsigned char b) {
    if (b < 0x80) return {1, 0, 0};
    // Continuation bytes, and 0xC0 and 0xC1, which could only begin overlong forms of ASCII.
    if (b < 0xC2) return {0, 0, 0};
    if (b < 0xE0) return {2, 0x80, 0xBF};
    if (b == 0xE0) return {3, 0xA0, 0xBF};
    if (b == 0xED) return {3, 0x80, 0x9F};
    if (b < 0xF0) return {3, 0x80, 0xBF};
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b < 0xF4) return {4, 0x80, 0xBF};
    if (b == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

bool inRange(char c, unsigned char low, unsigned char high) {
    const auto b = static_cast<unsigned char>(c);
    return b >= low && b <= high;
}

}  // namespace

size_t utf8SequenceLength(const char* chars, size_t length) {
    if (length == 0) return 0;
    const LeadByte lead = leadByte(static_cast<unsigned char>(chars[0]));
    if (lead.length <= 1) return lead.length;
    // The length is tested first, so that chars[1] is not read past the end.
    if (lead.length > length || !inRange(chars[1], lead.secondLow, lead.secondHigh)) return 0;
    for (size_t i = 2; i < lead.length; ++i) {
        if (!inRange(chars[i], 0x80, 0xBF)) return 0;
    }
    return lead.length;
}

void appendUtf8(std::string& out, uint32_t codePoint) {
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        codePoint = kReplacementCharacter;
    if (codePoint <= 0x7F) {
        out += static_cast<char>(codePoint);
        return;
    }
    // U+20AC needs two continuation bytes: the lead is 0xE0 | 2 = 0xE2, then six bits each give
    // 0x82 and 0xAC.
    size_t continuation = codePoint <= 0x7FF ? 1 : codePoint <= 0xFFFF ? 2 : 3;
    static const unsigned char kLeadMarks[] = {0, 0xC0, 0xE0, 0xF0};
    out += static_cast<char>(kLeadMarks[continuation] | (codePoint >> (6 * continuation)));
    while (continuation-- > 0) out += static_cast<char>(0x80 | ((codePoint >> (6 * continuation)) & 0x3F));
}

}  // namespace r0main
}  // namespace opal
