/*
 * Checks the parser of lists such as A[7:0]=B[15:8] together with the writers that turn its
 * results back into text. The parsed parts are positions in the source, so the writers are handed
 * the same text again. The list cases go through one helper that gathers result, position,
 * canonical form and messages as strings; the later ones look at a single side of a mapping, its
 * offsets and a mapping left half filled.
 */
#include "runtime/text/bit_field_mapping.h"
#include "tests/runtime/text_test_support.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using runtime_text_test::npos;

// A position of npos means the text was used up; otherwise it is the offset of the first character
// left over or at fault.
struct Parsed {
    bool ok;
    size_t position;
    std::string mappings;  // the canonical form of what was read
    std::string messages;
};

// The mappings are written back after a failure too, which shows those completed before the error.
Parsed parseList(const std::string& text) {
    std::vector<glr::BitFieldMapping> out;
    std::ostringstream messages;
    const auto r = glr::parseBitFieldMappingList(messages, text, out, 0, npos);
    std::ostringstream written;
    glr::writeBitFieldMappingList(out, written, text);
    return {r.first, r.second, written.str(), messages.str()};
}

// The report layout: message, the whole text and a caret line.
std::string report(const std::string& message, const std::string& text, size_t caret) {
    // The caret is a column of the shown text, and both lines have the same four-space indent, so
    // a caret equal to the text's length points just past its last character.
    return message + ":-\n    " + text + "\n    " + std::string(caret, ' ') + "^-- HERE\n";
}

TEST(ParseBitFieldMappingList, ReadsMappings) {
    struct Case {
        const char* text;
        size_t position;
        const char* mappings;
    };
    // Numbers come back as 16 hexadecimal digits, so 15 ends in 0f, while N-1 stays as written.
    // Blanks around a part are dropped but those within it are kept. Brackets nest: in A[x[1]:0]
    // the inner ] does not close the range. In "A=B C" the position is 4, the C, past the blank.
    const Case cases[] = {
        {"A[7:0]=B[15:8]", npos,
         "A[0x0000000000000007:0x0000000000000000]=B[0x000000000000000f:0x0000000000000008]"},
        {"A=B", npos, "A=B"},
        {"A[3]=B", npos, "A[0x0000000000000003]=B"},
        {"A[N-1:0]=B", npos, "A[N-1:0x0000000000000000]=B"},
        {"A[x[1]:0]=B", npos, "A[x[1]:0x0000000000000000]=B"},
        {" DST [ 7 : 0 ] = SRC[0x1f], FLAG=CTRL[3] ", npos,
         "DST[0x0000000000000007:0x0000000000000000]=SRC[0x000000000000001f], FLAG=CTRL[0x0000000000000003]"},
        {"A[a b : c d]=B", npos, "A[a b:c d]=B"},
        {"A=B C", 4, "A=B"},  // left-over text is the caller's to judge
        {"A=B=C", 3, "A=B"},
        {"7=B", npos, "0x0000000000000007=B"},
    };
    for (const Case& c : cases) {
        const Parsed p = parseList(c.text);
        EXPECT_TRUE(p.ok) << c.text << "\n" << p.messages;
        EXPECT_EQ(p.position, c.position) << c.text;
        EXPECT_EQ(p.mappings, c.mappings) << c.text;
        EXPECT_EQ(p.messages, "") << c.text;
    }
}

TEST(ParseBitFieldMappingList, ReportsSyntaxErrorsWithACaret) {
    struct Case {
        const char* text;
        const char* message;
        size_t caret;
        size_t position;
        const char* kept;  // mappings appended before the error
    };
    // An error at the end of the text gives npos as position while the caret stands at the text's
    // length, as 5 for "A[7:0"; elsewhere the two agree. In "A[x[1]=B" the one ] closes the inner
    // bracket, so the outer one runs on to the end, column 8.
    const Case cases[] = {
        {"A[7:0", "Expected ']'", 5, npos, ""},
        {"A[7:0]", "Expected '=' but found end of string!", 6, npos, ""},
        {"A[7:0] B", "Expected '='", 7, 7, ""},
        {"[3]=B", "Expected a field name", 0, 0, ""},
        {"A[]=B", "Field's MSB expression should be non-zero in length", 2, 2, ""},
        {"A[:1]=B", "Field's MSB expression should be non-zero in length", 2, 2, ""},
        {"A[3:]=B", "Field's LSB expression should be non-zero in length", 4, 4, ""},
        {"A=B, C", "Expected '=' but found end of string!", 6, npos, "A=B"},
        {"A=B,", "Expected a field name", 4, npos, "A=B"},
        {"A=", "Expected a field name", 2, npos, ""},
        {"", "Expected a field name", 0, npos, ""},
        {"A[x[1]=B", "Expected ']'", 8, npos, ""},
        {"A=]", "Expected a field name", 2, 2, ""},
    };
    for (const Case& c : cases) {
        const Parsed p = parseList(c.text);
        EXPECT_FALSE(p.ok) << c.text;
        EXPECT_EQ(p.position, c.position) << c.text;
        EXPECT_EQ(p.messages, report(c.message, c.text, c.caret)) << c.text;
        EXPECT_EQ(p.mappings, c.kept) << c.text;
    }
}

TEST(ParseBitFieldMappingList, EscapesControlBytesUnderTheCaret) {
    struct Case {
        std::string text;
        const char* message;
        const char* shown;
        size_t caret;  // column in the shown text
    };
    // An escaped byte takes four columns in place of one, which moves the caret when it stands
    // before the fault: the ] at offset 3 of the first text is shown at column 6. In the other
    // rows it does not come before the caret, so nothing moves. The last text is given its length,
    // 6, as a plain literal would stop at the zero byte.
    const Case cases[] = {
        {"A\x1b[]=B", "Field's MSB expression should be non-zero in length", "A\\x1b[]=B", 6},
        {"A[7:0]\x1b", "Expected '='", "A[7:0]\\x1b", 6},
        {std::string("A[]=B\0", 6), "Field's MSB expression should be non-zero in length", "A[]=B\\x00", 2},
    };
    for (const Case& c : cases) {
        const Parsed p = parseList(c.text);
        EXPECT_FALSE(p.ok) << c.shown;
        EXPECT_EQ(p.messages, report(c.message, c.shown, c.caret)) << c.shown;
    }
}

std::string refForm(const std::string& text, size_t begin = 0, size_t end = npos) {
    std::ostringstream os;
    glr::writeBitFieldRef(glr::parseBitFieldRef(text, begin, end), os, text);
    return os.str();
}

// A closed range is written as bitspec, one still open as mismatched, and a name without a bracket
// gets neither. (null) marks a part that was due but is empty: "A[:" has two because of its colon,
// "A[ " none. In the last case the scan stops before offset 7, yet the trailing text runs to the
// end of the whole string.
TEST(ParseBitFieldRef, ScansOneSide) {
    EXPECT_EQ(refForm("A[7:0]"), "bitspec: field:A msb:7(0x0000000000000007) lsb:0(0x0000000000000000)");
    EXPECT_EQ(refForm("A [ N-1 ] = B"), "bitspec: field:A msb:N-1 trailing:= B");
    EXPECT_EQ(refForm("A[7"), "mismatched: field:A msb:7");
    EXPECT_EQ(refForm("A[ "), "mismatched: field:A");
    EXPECT_EQ(refForm("A[:"), "mismatched: field:A msb:(null) lsb:(null)");
    EXPECT_EQ(refForm("A[]"), "bitspec: field:A msb:(null)");
    EXPECT_EQ(refForm("A[3:]"), "bitspec: field:A msb:3(0x0000000000000003) lsb:(null)");
    EXPECT_EQ(refForm("[3]"), "bitspec: field:(null) msb:3(0x0000000000000003)");
    EXPECT_EQ(refForm("  "), "");
    EXPECT_EQ(refForm("A,B"), "field:A trailing:,B");
    EXPECT_EQ(refForm("xx A[1]yy", 3, 7), "bitspec: field:A msb:1(0x0000000000000001) trailing:yy");
}

TEST(ParseBitFieldRef, KeepsPositionsAndValues) {
    const std::string text = "FIELD[ 0x1F : 2 ]  =";
    const glr::BitFieldRef r = glr::parseBitFieldRef(text, 0, npos);
    EXPECT_TRUE(r.hasName && r.hasRange && r.hasMsb && r.hasLsb);
    EXPECT_FALSE(r.bracketOpen);
    EXPECT_EQ(r.nameBegin, 0u);
    EXPECT_EQ(r.nameLength, 5u);
    EXPECT_EQ(r.msbBegin, 7u);
    EXPECT_EQ(r.msbLength, 4u);
    EXPECT_TRUE(r.msbIsNumber);
    EXPECT_EQ(r.msbValue, 31u);
    EXPECT_EQ(r.lsbBegin, 14u);
    EXPECT_EQ(r.lsbLength, 1u);
    EXPECT_EQ(r.lsbValue, 2u);
    // Blanks after the ] are skipped too, so next is the = at 19 and not the blank at 17.
    EXPECT_EQ(r.next, 19u);
    // With begin equal to end nothing is scanned and next stays where it began.
    const glr::BitFieldRef none = glr::parseBitFieldRef(text, 0, 0);
    EXPECT_FALSE(none.hasName);
    EXPECT_EQ(none.nameBegin, 0u);
    EXPECT_EQ(none.next, 0u);
}

TEST(WriteBitFieldMapping, MarksPartialMappings) {
    const std::string text = "A[2]=B";
    glr::BitFieldMapping m;
    m.left.name.parse(text, 0, 1);
    // The last argument is a length here, not an end offset as in parseBitFieldRef: one character
    // from offset 2 is the 2. The right side is left unset, which makes the written form partial.
    m.left.msb.parse(text, 2, 1);
    std::ostringstream os;
    glr::writeBitFieldMapping(m, os, text);
    EXPECT_EQ(os.str(), "partial:[A[0x0000000000000002]=]");
    glr::BitFieldPart big;
    // These 20 digits are 2^64, one more than a uint64_t holds, so the part is present but not
    // taken as a number.
    big.parse("18446744073709551616", 0, 20);
    EXPECT_TRUE(big.present);
    EXPECT_FALSE(big.isNumber);
}

}  // namespace
