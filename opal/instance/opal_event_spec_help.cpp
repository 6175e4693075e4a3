/*
 * Turns the event sources collected for a spec into the text shown for "help". The builder starts
 * from a fixed syntax section and appends one line per source in the order given, and the
 * formatter turns each option's default into text according to its type. No state is kept between
 * calls, so the result depends on the arguments alone.
 */
#include "opal/instance/opal_event_spec_help.h"

#include <cstdio>
#include <vector>

#include "opal/core/opal_text_utils.h"
#include "opal/json/opal_json_printer.h"

namespace opal {
namespace r0main {

namespace {

const char kEventSpecHelpHeader[] =
    "Syntax to select events:\n"
    "  - INST                       (Trace INST on the selected core.)\n"
    "  - *.INST:*.CORE_STORES       (Trace INST and CORE_STORES on all cores.)\n"
    "  - *.INST(PC+DISASS)          (Only trace PC and disassembly of INST.)\n"
    "  - *.INST(~DISASS)            (Trace all fields except disassembly of INST.)\n"
    "  - *:~*SEMIHOSTING*:~*UTLB*   (Enable all trace sources in the whole system except semihosting and "
    "UTLB "
    "related traces.)\n"
    "  - *.TRACE_DATA_FMT_V1_1(+bufferSize=1048576)    (Enable trace stream in FMT V1.1 format with buffer "
    "size "
    "1MB and all fields.)\n"
    "\n"
    "List of event sources and their fields (in () separated by +) and options (default value with =):\n";

// "%g" keeps six significant digits, so 1048576.0 shows as 1.04858e+06. Its longest results are
// far shorter than the buffer.
std::string formatDouble(double value) {
    char text[80];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

// Integers are shown in hexadecimal and strings without added quotes. The result is for reading,
// not for parsing back.
std::string formatOptionDefault(const OpalValue& value) {
    switch (value.getType()) {
        case OpalValue::Null:
            return "null";
        case OpalValue::Boolean:
            return value.getNumberWord() ? "true" : "false";
        case OpalValue::NumberU64:
            return formatNumber(value.getNumberWord(), "0x%llx");
        case OpalValue::NumberS64: {
            const uint64_t word = value.getNumberWord();
            // Negating the unsigned word avoids signed overflow: -16 gives 16 and prints as -0x10,
            // and even the smallest 64-bit value has a magnitude that fits.
            if (static_cast<int64_t>(word) < 0) return formatNumber(0 - word, "-0x%llx");
            return formatNumber(word, "0x%llx");
        }
        case OpalValue::NumberDouble:
            return formatDouble(value.getAsDouble());
        case OpalValue::String:
            return value.getPayload();
        case OpalValue::ByteArray: {
            const std::string& bytes = value.getPayload();
            return formatBytesHex(std::vector<uint8_t>(bytes.begin(), bytes.end()), " ", true);
        }
        case OpalValue::U64Array:
            return formatWordsHex(value.getAsU64Array(), " ", true);
        case OpalValue::Array:
        case OpalValue::Object:
        case OpalValue::Message:
            return value.toJsonText(Annotated);
    }
    // Reached only by a type outside the cases above. Without a default label, a compiler can warn
    // when a new type has no case.
    return std::string();
}

std::string buildEventSpecHelpText(const std::vector<EventSourceInfo>& sources) {
    std::string text = kEventSpecHelpHeader;
    for (const EventSourceInfo& source : sources) {
        if (!source.instName.empty()) text += source.instName + ".";
        text += source.name + "(";
        // Shared by both loops, so the first entry has no '+' before it whether it is a field or
        // an option. Fields PC and DISASS with a 64-bit default of 1048576 give
        // "INST(PC+DISASS+bufferSize=0x100000)"; a source with neither shows "()".
        const char* separator = "";
        for (const EventFieldInfo& field : source.fields) {
            text += separator + field.name;
            separator = "+";
        }
        for (const auto& option : source.options) {
            text += separator + option.first + "=" + formatOptionDefault(option.second.defval);
            separator = "+";
        }
        text += "): " + source.description + "\n";
    }
    return text;
}

}  // namespace r0main
}  // namespace opal
