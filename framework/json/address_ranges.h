// Reads a list of address ranges from JSON text such as
//   [{"begin":0x1000, "size":0x100}, {"begin":0x8000, "size":0x2000}]
// Ranges must not be empty, must not run past the top of the 64-bit address
// space and must not overlap; an empty or blank text means no ranges.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

struct AddressRange {
    uint64_t begin;
    uint64_t end_incl;  // the last address of the range
};

struct AddressRangeParseResult {
    bool ok = false;
    std::vector<AddressRange> ranges;  // sorted by begin, then end_incl
};

// Every problem is explained on `errors`; the ranges that passed the checks
// are returned also when `ok` is false. Never throws for bad text.
AddressRangeParseResult parseAddressRanges(const std::string& text, std::ostream& errors);
