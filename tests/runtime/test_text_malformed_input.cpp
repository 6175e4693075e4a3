// Every reader over long, empty, non-ASCII and random texts: each must end,
// stay inside the text (checked by the sanitizer build) and return positions
// inside the text or the end argument.
#include "runtime/text/bit_field_mapping.h"
#include "runtime/text/domain_expression.h"
#include "runtime/text/escaping.h"
#include "runtime/text/name_tree.h"
#include "runtime/text/name_value_token.h"
#include "runtime/text/number_list.h"
#include "runtime/text/option_list.h"
#include "runtime/text/text_helpers.h"
#include "runtime/text/text_wrap.h"
#include "runtime/text/word_scan.h"
#include "tests/runtime/text_test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace {

using namespace std::string_literals;
using runtime_text_test::npos;

// The short texts are single delimiters and lists broken off in the middle. The long ones expose
// recursion per nesting level and work that grows with the square of the length. The NUL text
// needs its s suffix, since a plain literal would convert to an empty string.
std::vector<std::string> malformedTexts() {
    std::vector<std::string> texts = {
        "",
        " ",
        ",",
        "(",
        ")",
        "[",
        "]",
        "=",
        ":",
        "-",
        "\\",
        "'",
        "\"",
        "0x",
        "+",
        "\xff",
        "\0"s,
        "a(",
        "a[",
        "a[1:",
        "a=b[",
        "((((",
        "))))",
        ",,,,",
        "a=1,",
        "1-",
        "1,",
        "\xc3\xa9(\xc3\xa9)",
        std::string(100000, 'x'),
        std::string(100000, ' '),
        std::string(100000, '9'),
        std::string(50000, '(') + std::string(50000, ')'),
        std::string(50000, '[') + "=",
    };
    // The fixed seed gives the same 200 texts in each run, so a failure can be repeated.
    std::mt19937 random(12345);
    const char alphabet[] = "ab01x9 \t\n,()[]=:-+'\"\\\x80\xff";
    for (int i = 0; i < 200; ++i) {
        std::string t(random() % 40, ' ');
        // Subtracting 1 leaves out the literal's terminating NUL, so the random texts hold just
        // the listed characters.
        for (char& c : t) c = alphabet[random() % (sizeof alphabet - 1)];
        texts.push_back(t);
    }
    return texts;
}

// A result position must lie inside the text or be the end argument.
void expectPosition(size_t position, const std::string& text, size_t end, const char* reader) {
    // The end is compared separately because it may lie beyond the text, as with size() + 3 below,
    // and readers hand it back unchanged.
    EXPECT_TRUE(position == end || position == npos || position <= text.size())
        << reader << " returned " << position << " for a text of " << text.size();
}

TEST(MalformedInput, ScannersStayInsideTheText) {
    for (const std::string& text : malformedTexts()) {
        // The four ends are no limit, the exact length, a cut that may fall inside a token, and a
        // limit past the last character.
        for (size_t end : {npos, text.size(), text.size() / 2, text.size() + 3}) {
            expectPosition(glr::nextWord(text, 0, end).next, text, end, "nextWord");
            expectPosition(glr::parseUnsignedAt(text, 0, end, true).next, text, end, "parseUnsignedAt");
            expectPosition(glr::parseNumberPrefix(text, 0, end).next, text, end, "parseNumberPrefix");
            // Walks the text as a caller would, restarting at the returned position until it
            // reaches the end or npos.
            for (size_t pos = 0, steps = 0; pos != npos && pos < std::min(end, text.size()); ++steps) {
                const glr::NameValueToken t = glr::nextToken(text, ",", pos, end);
                // ASSERT leaves the test at once; with EXPECT a token that did not advance would
                // repeat this loop forever.
                ASSERT_TRUE(t.next > pos || t.next == end || t.next == npos) << "nextToken made no progress";
                pos = t.next;
                // Each step consumes at least one character, so there cannot be more steps than
                // characters.
                ASSERT_LE(steps, text.size());
            }
            std::vector<uint64_t> numbers;
            expectPosition(glr::parseNumberList(text, numbers, 0, end), text, end, "parseNumberList");
            std::vector<glr::NumberRange> ranges;
            expectPosition(glr::parseRangeList(text, ranges, 0, end), text, end, "parseRangeList");
            std::vector<bool> bits;
            std::ostringstream sink;
            expectPosition(glr::parseRangeBitSet(bits, sink, "n", text, 64, false, 0, end).second, text, end,
                           "parseRangeBitSet");
            // A maximum of 64 allows bits 0 to 64, which is 65 entries, however large the numbers
            // in the text are.
            EXPECT_LE(bits.size(), 65u);
            std::vector<glr::DomainEntry> entries;
            expectPosition(glr::parseDomainExpression(text, entries, &sink, 0, end).second, text, end,
                           "parseDomainExpression");
            std::vector<glr::BitFieldMapping> mappings;
            expectPosition(glr::parseBitFieldMappingList(sink, text, mappings, 0, end).second, text, end,
                           "parseBitFieldMappingList");
        }
        // Reads the whole text without an end argument. The deeply nested texts also test the
        // destruction of the tree when it leaves scope.
        const auto tree = glr::parseNameTree(text);
        expectPosition(tree.second, text, npos, "parseNameTree");
        EXPECT_EQ(glr::cUnescape(glr::cEscape(text, true)), text);
        // The pieces are discarded; the call only has to finish and stay within its memory.
        glr::splitQuoted(text, ',', true, true);
        size_t used = 0;
        glr::parseSizedInteger(text, used, 0);
        EXPECT_LE(used, text.size());
        // No group is checked first, so no entry is marked as found and the report has to place
        // carets for the raw entries.
        glr::OptionList options(text);
        std::ostringstream sink;
        options.reportUnknown(sink, "unknown");
        const std::string wrapped =
            glr::wrapText(text.data(), text.data() + text.size(), glr::WrapOptions{8, 2, 3});
        // Bounds the growth through breaks and indentation: 100000 characters may become at most
        // 500008.
        EXPECT_LE(wrapped.size(), text.size() * 5 + 8);
    }
}

}  // namespace
