// Runs arbitrary text through the JSON text parser. Syntax errors and the
// conversion errors of message objects are expected; when the text parses,
// its compact print must print without error and parse again. The print is
// UTF-8 with every control character escaped.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_text_utils.h"
#include "opal/core/opal_wordjson.h"
#include "opal/core/opal_wordjson_writer.h"
#include "opal/json/opal_json_parser.h"
#include "opal/json/opal_json_printer.h"

using namespace opal::r0main;

namespace {

std::string printed(const OpalWordJsonWriter& words) {
    std::ostringstream text;
    if (printWordJsonAsJson(Compact, words.data(), words.size(), text) != 0) std::abort();
    return text.str();
}

// C0, DEL and the C1 controls (U+0080-U+009F, 0xC2 0x80-0x9F in UTF-8).
bool holdsRawControl(const std::string& text) {
    for (size_t k = 0; k < text.size(); ++k) {
        const auto byte = static_cast<unsigned char>(text[k]);
        if (byte < 0x20 || byte == 0x7F) return true;
        if (byte == 0xC2 && k + 1 < text.size() && (static_cast<unsigned char>(text[k + 1]) & 0xE0) == 0x80)
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    OpalWordJsonWriter words;
    try {
        OpalJsonParser().parseInto(text, words);
    } catch (const OpalErrorException&) {
        return 0;
    }
    const std::string first = printed(words);
    if (!isValidUtf8(first) || holdsRawControl(first)) std::abort();
    OpalWordJsonWriter again;
    try {
        OpalJsonParser().parseInto(first, again);
    } catch (const OpalErrorException&) {
        std::abort();
    }
    return 0;
}
