/*
 * Splits the filter text into tags to compare with, and formats a packet as a readable dump.
 */
#include "net/usernet/packet_dump.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

PacketDumpFilter::PacketDumpFilter(const std::string& text) {
    // Without this return an empty text would yield one empty tag, and `selects` could no longer
    // answer at once.
    if (text.empty()) return;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        // For the last tag `comma` is npos, and substr cuts the oversized count at the end of the
        // text. Tags are not trimmed.
        tags_.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

bool PacketDumpFilter::contains(const char* tag) const {
    return std::find(tags_.begin(), tags_.end(), tag) != tags_.end();
}

std::string formatPacketDump(uint64_t clock, const char* tag, const uint8_t* data, uint32_t length) {
    constexpr uint32_t kLineBytes = 16;
    char text[64];
    // Only the clock goes through the fixed buffer; the tag is appended to the string, so its
    // length does not matter.
    std::snprintf(text, sizeof text, "#%" PRIu64 " ", clock);
    std::string out = text;
    out += tag;
    out += ":\n";
    for (uint32_t offset = 0; offset < length; offset += kLineBytes) {
        // With 20 bytes the second line has a count of 4.
        const uint32_t count = std::min(kLineBytes, length - offset);
        std::snprintf(text, sizeof text, "%06x  ", offset);
        out += text;
        for (uint32_t i = 0; i < kLineBytes; ++i) {
            if (i < count) {
                std::snprintf(text, sizeof text, " %02x", data[offset + i]);
                out += text;
            } else {
                // As wide as one printed byte, so the text column of a short last line stays
                // aligned.
                out += "   ";
            }
        }
        out += " | ";
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t byte = data[offset + i];
            out += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
        }
        out += " |\n";
    }
    return out;
}
