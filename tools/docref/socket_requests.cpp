/*
 * Writes two HTML tables for the socket bridge: the layout of each operation's request block, then
 * the result codes. Both are read from the bridge's own tables, so a new operation or code appears
 * without a change here, but the introductory paragraphs are fixed text and have to be kept in
 * step by hand.
 */
#include "tools/docref/socket_requests.h"

#include <string>

#include "hostio/bridges/vsocket_codes.h"
#include "hostio/bridges/vsocket_registers.h"
#include "tools/docref/html_text.h"

namespace zrk::docref {
namespace {

// "1 handle, 2 buffer pointer, 3 its bytes (at most 65536)".
std::string wordsOf(const vsocket_registers::Block& block) {
    // Numbering starts at 1 because word 0 holds the result and is not in the table: words[0] is
    // word 1, at byte 4 of the block. A width is shown only when it is not 32 bits, and a bound of
    // 0 means there is none to show.
    std::string text;
    for (size_t index = 0; index < block.count; ++index) {
        const vsocket_registers::Word& word = block.words[index];
        text += (index ? ", " : "") + std::to_string(index + 1) + " " + word.meaning;
        if (word.bits != 32) text += " (" + std::to_string(word.bits) + " bits)";
        if (word.most != 0) text += " (at most " + std::to_string(word.most) + ")";
    }
    return text;
}

// The widths of the block's words, for the end-to-end checks: "32 32 16".
std::string bitsOf(const vsocket_registers::Block& block) {
    // Unlike wordsOf, this lists each width, 32 included, so the position in the list gives the
    // word.
    std::string text;
    for (size_t index = 0; index < block.count; ++index)
        text += (index ? " " : "") + std::to_string(block.words[index].bits);
    return text;
}

void writeBlocks(std::ostream& out) {
    out << "<h4 id=\"socket_bridge_requests\">Request blocks</h4>\n"
           "<p>A request block is little-endian 32-bit words at the address written to the operation's "
           "register: word 0 receives the result, the words below follow it (word n at 4 n), a port is a "
           "16-bit value at the start of its word, a pointer of 0 means none, and the bridge takes at most "
           "what a word's bound says. Addresses are the address's bytes in network order; ports are numbers. "
           "A capacity word is read first and written back with the length delivered.</p>\n"
           "<table class=\"socket-requests\">\n<tr><th>register</th><th>operation</th><th>words after word "
           "0</th><th>word 0 on success</th></tr>\n";
    // The operation number is both the index into kBlocks and, times 4, the register's offset:
    // operation 3 is at 0x00C. Numbers below SOCKET get no row.
    for (uint32_t operation = vsocket_registers::SOCKET; operation < vsocket_registers::kOperations;
         ++operation) {
        const vsocket_registers::Block& block = vsocket_registers::kBlocks[operation];
        out << "<tr class=\"socket-request\" data-offset=\"" << hex(4 * operation, 3) << "\" data-name=\""
            << block.name << "\" data-word-bits=\"" << bitsOf(block) << "\"><td><code>"
            << hex(4 * operation, 3) << "</code></td><td><b>" << block.name << "</b></td><td>"
            << escaped(wordsOf(block)) << "</td><td>" << escaped(block.result) << "</td></tr>\n";
    }
    out << "</table>\n";
}

void writeCodes(std::ostream& out) {
    out << "<h4 id=\"socket_bridge_codes\">Result codes</h4>\n"
           "<p>Word 0 holds a negative code when the operation fails; every other value is a success.</p>\n"
           "<table class=\"socket-codes\">\n<tr><th>code</th><th>meaning</th></tr>\n";
    // The int braces make the code print as a number even if its type is a character-sized
    // integer.
    for (const KPX::CodeMeaning& code : KPX::kCodeMeanings)
        out << "<tr class=\"socket-code\" data-code=\"" << int{code.code} << "\"><td><code>" << int{code.code}
            << "</code></td><td>" << escaped(code.meaning) << "</td></tr>\n";
    out << "</table>\n";
}

}  // namespace

void writeSocketRequests(std::ostream& out) {
    writeBlocks(out);
    writeCodes(out);
}

}  // namespace zrk::docref
