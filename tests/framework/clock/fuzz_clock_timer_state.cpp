// A clock timer's restored state text: the first byte chooses the widest
// count (32 or 64 bits), the rest is the text. "None" reads as no count, a
// decimal number that fits as its value, anything else as a serialization
// error; nothing else may leave the parser.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/clock/clock_timer.h"
#include "framework/json/json_value.h"
#include "tests/support/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zrk_fuzz::FuzzInput in(data, size);
    const uint64_t maximum = (in.byte() & 1) != 0 ? UINT64_MAX : UINT32_MAX;
    const std::vector<uint8_t> bytes = in.rest();
    const std::string text(bytes.begin(), bytes.end());
    uint64_t cycles = 0;
    try {
        if (!loom::parseTimerState(text, maximum, cycles)) {
            zrk_fuzz::require(text == "None");
            return 0;
        }
    } catch (const loom::JSONValue::SerializationException&) {
        zrk_fuzz::require(text != "None");
        return 0;
    }
    zrk_fuzz::require(cycles <= maximum && !text.empty() &&
                      text.find_first_not_of("0123456789") == std::string::npos);
    // The count reads back from its own decimal text, leading zeros aside.
    uint64_t again = 0;
    zrk_fuzz::require(loom::parseTimerState(std::to_string(cycles), maximum, again) && again == cycles);
    return 0;
}
