// The entry points of the JSON text printers: format selection, the checks
// around one printed value, and the dumps used by logs and traces.

#include <sstream>

#include "opal/core/opal_error_code.h"
#include "opal/core/opal_wordjson.h"
#include "opal/core/opal_wordjson_writer.h"
#include "opal/json/opal_json_print_engine.h"
#include "opal/json/opal_json_printer.h"

namespace opal {
namespace r0main {

namespace {

// The style pointer is dereferenced unchecked, so format must be one of the five known numbers:
// the wrappers below pass enumerators, and printWordJsonAsJson tests its caller's number first.
int printInFormat(unsigned format, const uint64_t*& position, const uint64_t* end, std::ostream& out,
                  unsigned depth, bool quoted) {
    return OpalJsonPrintEngine(*OpalJsonPrintStyle::forFormat(format), position, end, out)
        .print(depth, quoted);
}

// A width or a hexadecimal base left on the stream by its user would pad the next item or change
// how sizes print. The fill character and other flags stay as they are.
void resetNumberFormat(std::ostream& out) {
    out.width(0);
    out << std::dec;
}

}  // namespace

int printJsonCompact(const uint64_t*& position, const uint64_t* end, std::ostream& out, unsigned depth) {
    return printInFormat(Compact, position, end, out, depth, true);
}

int printJsonCompactWith64BitMarkers(const uint64_t*& position, const uint64_t* end, std::ostream& out,
                                     unsigned depth) {
    return printInFormat(CompactWith64BitMarkers, position, end, out, depth, true);
}

int printJsonIndented(const uint64_t*& position, const uint64_t* end, std::ostream& out, unsigned depth) {
    return printInFormat(Indented, position, end, out, depth, true);
}

int printJsonAnnotated(const uint64_t*& position, const uint64_t* end, std::ostream& out, unsigned depth,
                       bool quoted) {
    return printInFormat(Annotated, position, end, out, depth, quoted);
}

int printJsonAnnotatedIndented(const uint64_t*& position, const uint64_t* end, std::ostream& out,
                               unsigned depth, bool quoted) {
    return printInFormat(AnnotatedIndented, position, end, out, depth, quoted);
}

int printWordJsonAsJson(unsigned format, const uint64_t* words, size_t count, std::ostream& out) {
    resetNumberFormat(out);
    if (!OpalJsonPrintStyle::forFormat(format)) {
        out << "(encoding error: invalid JSON format)";
        return E_wordjson_encoding_error;
    }
    const uint64_t* position = words;
    const uint64_t* const end = words + count;
    const int result = printInFormat(format, position, end, out, 0, true);
    if (result != 0) return result;
    // One call prints one value and stops, so words may remain: a count of 5 with a value of 3
    // words leaves two. The value's text is on the stream by then, and the error text follows it.
    if (position != end) {
        out << "(encoding error: not all data consumed)";
        return E_wordjson_encoding_error;
    }
    return 0;
}

int printWordJsonMessageAsJson(unsigned format, const uint64_t* words, std::ostream& out) {
    // Null words give a count of 0 without the header being read, so position and end are equal
    // from the start.
    const size_t count = words ? getWordJsonValueSize(words[0]) : 0;
    return printWordJsonAsJson(format, words, count, out);
}

std::string wordJsonToJsonText(const uint64_t* words, unsigned format) {
    if (!words) return "(null)";
    std::ostringstream text;
    // The result can be dropped because a failure leaves its error text in the string.
    printWordJsonAsJson(format, words, getWordJsonValueSize(words[0]), text);
    return text.str();
}

std::string OpalValue::toJsonText(unsigned format) const {
    OpalWordJsonWriter writer;
    writer.writeValue(*this);
    // A writer that holds no words is passed on as null and comes back as "(null)", so no header
    // is read from an empty buffer.
    return wordJsonToJsonText(writer.size() ? writer.data() : nullptr, format);
}

std::ostream& printWordJsonWords(const std::string& prefix, std::ostream& out, const uint64_t* words) {
    out << prefix << "WordJSON: ";
    resetNumberFormat(out);
    if (!words) return out << "(null)\n";
    const uint64_t size = getWordJsonValueSize(words[0]);
    out << "size=" << size << ", data=";
    return printWordsHex(out, words, size) << '\n';
}

std::ostream& printOpalMessage(const std::string& prefix, std::ostream& out, const uint64_t* words,
                               bool alsoWords) {
    out << prefix << "OpalMessage: ";
    resetNumberFormat(out);
    if (!words) return out << "(null)\n";
    const uint64_t* position = words;
    const uint64_t* const end = words + getWordJsonValueSize(words[0]);
    // A failed print has already written its own error text, so leftover words are reported only
    // after a success.
    if (printJsonAnnotatedIndented(position, end, out, 0, true) == 0 && position != end) {
        out << "(encoding error: not all data consumed)";
    }
    out << '\n';
    if (alsoWords) printWordJsonWords(prefix, out, words);
    return out;
}

std::ostream& printWordsHex(std::ostream& out, const uint64_t* words, size_t count) {
    if (!words) return out << "(nullptr)";
    for (size_t i = 0; i < count; ++i) {
        if (i) out << ", ";
        // Words are not padded: 1 and 31 print as "0x1, 0x1f". std::hex persists on the stream,
        // hence the std::dec at the end, whatever base was set before.
        out << "0x" << std::hex << words[i];
    }
    return out << std::dec;
}

std::ostream& operator<<(std::ostream& out, const OpalValue& value) {
    OpalWordJsonWriter writer;
    writer.writeValue(value);
    // The count is the writer's own, not one read from the header word as in toJsonText.
    printWordJsonAsJson(Compact, writer.data(), writer.size(), out);
    return out;
}

}  // namespace r0main
}  // namespace opal
