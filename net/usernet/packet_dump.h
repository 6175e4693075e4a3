// The packet dump of user-mode networking: a header line with the world
// clock and the tag, then 16 bytes a line in hexadecimal and as text. The
// filter is the value of GLINTRUN_USERNET_DUMP: tags separated by ','.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PacketDumpFilter {
public:
    explicit PacketDumpFilter(const std::string& text);
    // True when `tag` equals one element of the filter. Asked for every
    // packet, so the usual empty filter answers at once.
    bool selects(const char* tag) const { return !tags_.empty() && contains(tag); }

private:
    bool contains(const char* tag) const;

    std::vector<std::string> tags_;
};

std::string formatPacketDump(uint64_t clock, const char* tag, const uint8_t* data, uint32_t length);
