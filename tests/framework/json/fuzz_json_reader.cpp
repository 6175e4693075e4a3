// Reads arbitrary bytes with both readers, which must agree, and checks that
// every value read is written back as text that reads to the same value.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "framework/json/json_stream_reader.h"
#include "framework/json/json_string_reader.h"
#include "framework/json/json_writer.h"
#include "tests/support/fuzz_input.h"

namespace {

using zrk_fuzz::require;

// The text is kept in a named string because the reader works on pointers into it. Reading must
// succeed and give an equal value, whatever layout the writer chose.
void checkRoundTrip(loom::JSONStreamWriter& writer, const loom::JSONValue& value) {
    std::ostringstream text;
    writer.write(text, value);
    const std::string written = text.str();
    loom::JSONStringReader reader(written.data(), written.data() + written.size());
    loom::JSONValue reread;
    require(reader.parse(reread, false));
    require(reread == value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built from pointer and size, so null bytes inside the input are kept.
    const std::string input(reinterpret_cast<const char*>(data), size);

    loom::JSONStringReader stringReader(input.data(), input.data() + input.size());
    loom::JSONValue fromString;
    const bool stringOk = stringReader.parse(fromString, false);

    std::istringstream stream(input);
    loom::JSONStreamReader streamReader(stream);
    loom::JSONValue fromStream;
    const bool streamOk = streamReader.parse(fromStream, false);

    require(stringOk == streamOk);
    // Compared on success as well, so the readers must agree on any text they leave behind for
    // accepted input.
    require(stringReader.errorText() == streamReader.errorText());
    if (!stringOk) {
        // A failed parse must leave a null value and not a half-filled one.
        require(fromString.getType() == loom::JSONValue::Null);
        return 0;
    }
    require(fromString == fromStream);

    // Covers the four combinations of plain or hexadecimal numbers and compact or pretty layout.
    // One value is enough, since both readers gave equal ones.
    for (bool pretty : {false, true}) {
        loom::JSONStreamWriter plain(false, pretty);
        checkRoundTrip(plain, fromString);
        loom::JSONStreamWriter hex(true, pretty);
        checkRoundTrip(hex, fromString);
    }
    // The checkpoint writer is a separate class, so its output gets a round trip of its own.
    loom::JSONCheckpointWriter checkpoint(false, true);
    checkRoundTrip(checkpoint, fromString);
    return 0;
}
