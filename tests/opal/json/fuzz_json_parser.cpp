// Runs arbitrary text through the JSON text parser. Syntax errors and the
// conversion errors of message objects are expected; when the text parses,
// its compact print must print without error and parse again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_wordjson_writer.h"
#include "opal/json/opal_json_parser.h"
#include "opal/json/opal_json_printer.h"

using namespace opal::r0main;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    OpalWordJsonWriter words;
    try {
        OpalJsonParser().parseInto(text, words);
    } catch (const OpalErrorException&) {
        return 0;
    }
    std::ostringstream printed;
    if (printWordJsonAsJson(Compact, words.data(), words.size(), printed) != 0) std::abort();
    OpalWordJsonWriter again;
    try {
        OpalJsonParser().parseInto(printed.str(), again);
    } catch (const OpalErrorException&) {
        std::abort();
    }
    return 0;
}
