// Reader and writers of bit-field mappings such as
// "DST[7:0]=SRC[15:8], FLAG=CTRL[3]". Names and bit expressions are kept as
// positions into the text; plain numbers are converted as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace glr {

// The raw scan of one side. Begins default to the end argument.
struct BitFieldRef {
    bool hasRange = false;     // a selector was opened and closed
    bool bracketOpen = false;  // '[' was seen but not closed
    bool hasName = false;
    bool hasMsb = false;  // something follows '['
    bool hasLsb = false;  // ':' separated an LSB expression
    size_t nameBegin = 0, nameLength = 0;
    size_t msbBegin = 0, msbLength = 0;
    size_t lsbBegin = 0, lsbLength = 0;
    bool msbIsNumber = false, lsbIsNumber = false;
    uint64_t msbValue = 0, lsbValue = 0;
    size_t next = 0;  // after the side and its trailing blanks, or the end argument
};

struct BitFieldPart {
    // Marks the part present at [begin, begin + length) and converts it when
    // it is one whole number of at most 63 characters.
    void parse(const std::string& text, size_t begin, size_t length);

    bool present = false;
    size_t begin = 0;
    size_t length = 0;
    uint64_t value = 0;
    bool isNumber = false;
};

struct BitFieldSide {
    BitFieldPart name, msb, lsb;
};

struct BitFieldMapping {
    BitFieldSide left, right;
};

BitFieldRef parseBitFieldRef(const std::string& text, size_t begin, size_t end);
// The parsers write each syntax error once to `os` and return (false, the
// caret position, or the end argument when the caret is at the end of the
// text); on success (true, where the next item starts).
std::pair<bool, size_t> parseBitFieldSide(std::ostream& os, const std::string& text, BitFieldSide& side,
                                          size_t begin, size_t end);
std::pair<bool, size_t> parseBitFieldMapping(std::ostream& os, const std::string& text,
                                             BitFieldMapping& mapping, size_t begin, size_t end);
// Mappings read before an error stay in `out`. Success stops at the end or at
// the first character that is not ',' so the caller can see left-over text.
std::pair<bool, size_t> parseBitFieldMappingList(std::ostream& os, const std::string& text,
                                                 std::vector<BitFieldMapping>& out, size_t begin, size_t end);

// Debugging form of a raw scan.
void writeBitFieldRef(const BitFieldRef& ref, std::ostream& os, const std::string& text);
// Canonical forms: numbers as "0x" and 16 hexadecimal digits, else the text.
void writeBitFieldPart(const BitFieldPart& part, std::ostream& os, const std::string& text);
void writeBitFieldSide(const BitFieldSide& side, std::ostream& os, const std::string& text);
void writeBitFieldMapping(const BitFieldMapping& mapping, std::ostream& os, const std::string& text);
void writeBitFieldMappingList(const std::vector<BitFieldMapping>& list, std::ostream& os,
                              const std::string& text);

}  // namespace glr
