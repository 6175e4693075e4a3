// Reads arbitrary text as an address-range list and checks what comes back:
// sound, sorted ranges, and no overlap when the list is accepted.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "framework/json/address_ranges.h"
#include "tests/support/fuzz_input.h"

using zrk_fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::ostringstream errors;
    const AddressRangeParseResult result = parseAddressRanges(text, errors);
    require(result.ok || !errors.str().empty());
    for (size_t i = 0; i < result.ranges.size(); ++i) {
        const AddressRange& range = result.ranges[i];
        require(range.begin <= range.end_incl);
        if (i == 0) continue;
        const AddressRange& previous = result.ranges[i - 1];
        require(previous.begin <= range.begin);
        if (result.ok) require(previous.end_incl < range.begin);
    }
    return 0;
}
