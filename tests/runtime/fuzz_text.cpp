// Runs every text reader and printer over arbitrary bytes: they must end,
// stay inside the text, and escaping must round-trip.
#include "runtime/text/bit_field_mapping.h"
#include "runtime/text/domain_expression.h"
#include "runtime/text/escaping.h"
#include "runtime/text/identifiers.h"
#include "runtime/text/marked_text.h"
#include "runtime/text/name_tree.h"
#include "runtime/text/name_value_token.h"
#include "runtime/text/number_list.h"
#include "runtime/text/option_list.h"
#include "runtime/text/range_writer.h"
#include "runtime/text/string_helpers.h"
#include "runtime/text/text_helpers.h"
#include "runtime/text/text_wrap.h"
#include "runtime/text/tree_diagram.h"
#include "runtime/text/word_scan.h"
#include <cstdlib>
#include <sstream>
// The first two bytes choose bounds and flags, and the rest is the text. Most calls are checked
// only by ending without a crash; the two abort() calls check results.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // Both bounds may lie past the text. With size 10 the text has 8 characters, b runs from 0 to
    // 10, and e is npos or 0 to 12, possibly below b.
    size_t b = data[0] % (size + 1), e = data[1] % 4 == 0 ? std::string::npos : data[1] % (size + 3);
    std::string t(reinterpret_cast<const char*>(data + 2), size - 2);
    std::ostringstream os;
    // These calls get the bounds unchecked, so they must cope with a start past the end.
    glr::nextWord(t, b, e);
    glr::parseUnsignedAt(t, b, e, data[0] & 1);
    glr::parseNumberPrefix(t, b, e);
    bool ok;
    uint64_t v;
    glr::parseWholeNumber(ok, v, t, b, e);
    // The readers in this block are called only with a start no later than the end, after the end
    // is cut to the text's length.
    if (b <= std::min(e, t.size())) {
        for (size_t p = b, n = 0; p != std::string::npos && p < std::min(e, t.size()) && n < 10000; ++n) {
            auto tok = glr::nextToken(t, ",;", p, e);
            glr::writeTokenDebug(tok, os, t);
            // A token must end past its start, or a caller looping like this one would never
            // finish.
            if (!(tok.next > p || tok.next == e || tok.next == std::string::npos)) abort();
            p = tok.next;
        }
        std::vector<uint64_t> nl;
        glr::parseNumberList(t, nl, b, e);
        std::vector<glr::NumberRange> rl;
        glr::parseRangeList(t, rl, b, e);
        std::vector<glr::OptionalRange> orl;
        glr::parseOptionalRangeList(t, ':', orl, b, e);
        std::vector<bool> bits;
        glr::parseRangeBitSet(bits, os, "x", t, 200, data[0] & 2, b, e);
        std::vector<glr::DomainEntry> de;
        glr::parseDomainExpression(t, de, &os, b, e);
        for (auto& d : de) glr::writeDomainEntry(d, os);
        std::vector<glr::BitFieldMapping> bm;
        glr::parseBitFieldMappingList(os, t, bm, b, e);
        glr::writeBitFieldMappingList(bm, os, t);
        glr::writeBitFieldRef(glr::parseBitFieldRef(t, b, e), os, t);
        glr::scanScopedIdentifier(t, b, e);
        glr::findDottedNameEnd(t, b, e);
    }
    auto tr = glr::parseNameTree(t);
    if (tr.first) glr::writeNameTree(*tr.first, os);
    // Unescaping must give back the same bytes in both escape modes.
    if (glr::cUnescape(glr::cEscape(t, data[0] & 1)) != t) abort();
    glr::splitQuoted(t, ',', true, true);
    glr::quoteCString(t, true);
    size_t u;
    glr::parseSizedInteger(t, u, data[1] % 40);
    glr::OptionList ol(t);
    const char* names[] = {"a", "b", "c"};
    ol.checkGroup(os, "c", "d", names, 3, 0);
    ol.reportUnknown(os, "u");
    ol.dump(os);
    // The remainders include 0, so zero widths are tried too.
    std::string w = glr::wrapText(t.data(), t.data() + t.size(),
                                  glr::WrapOptions{data[0] % 20u, data[1] % 10u, data[0] % 7u});
    glr::writeMarkedRange(os, t, b, e, data[0] & 1, "> ");
    glr::writePrefixedLines(os, t, "| ", true);
    std::vector<std::string> sp;
    glr::splitString(t, ",;", data[0] & 1, sp, false);
    // The helpers below change their argument, so they work on a copy; t is needed again
    // afterwards.
    std::string r = t;
    // The search text has 0 to 2 characters, so replaceAll must also end when it is empty.
    glr::replaceAll(r, t.substr(0, data[0] % 3), "xy");
    glr::stripTrailingBlanks(r);
    glr::trimWhitespace(r);
    glr::toIdentifier(t);
    uint64_t m = 0;
    // Packs up to eight bytes, first one highest: bytes 1, 2 give 0x0102. The cast stops a byte of
    // 0x80 or more from being sign-extended over the higher bits.
    for (size_t i = 0; i < 8 && i < t.size(); ++i) m = m << 8 | (uint8_t)t[i];
    glr::writeBitRanges(os, m);
    return 0;
}
