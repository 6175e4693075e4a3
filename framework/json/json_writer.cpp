/*
 * Writes a JSONValue tree to a stream as text, compact or indented. write() chooses by type,
 * prints plain values itself and hands containers to writeObject() and writeArray(), which call
 * write() for their elements, so the recursion is as deep as the value nests. The checkpoint
 * writer reuses the quoting and indentation but puts two fixed keys first in an object. Nested
 * calls share one indent level, so each increase needs its matching decrease.
 */
#include "framework/json/json_writer.h"

#include <charconv>
#include <cmath>

namespace loom {

// Gives the shortest digits that read back as the same double, except for NaN and the infinities,
// which become words. For 2^64 the first attempt is 20 plain digits, so it is rewritten as
// 1.8446744073709552e+19.
std::string formatShortestDouble(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    std::string text(buffer, std::to_chars(buffer, buffer + sizeof(buffer), value).ptr);
    // Whole numbers here lie beyond the integer ranges; digits alone would
    // read back as a clamped integer, so they keep an exponent.
    if (text.find_first_of(".e") == std::string::npos)
        text.assign(buffer,
                    std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::scientific).ptr);
    return text;
}

JSONStreamWriter::JSONStreamWriter(bool hexIntegers_, bool pretty_)
    : pretty(pretty_), hexIntegers(hexIntegers_), separator(pretty_ ? " " : "") {}

void JSONStreamWriter::increaseIndent() {
    if (pretty) ++indentLevel;
}

void JSONStreamWriter::decreaseIndent() {
    if (pretty && indentLevel > 0) --indentLevel;
}

// Compact output has no line breaks, so the object writers can call this without testing `pretty`
// themselves.
void JSONStreamWriter::writeNewLine(std::ostream& out) {
    if (!pretty) return;
    out << '\n';
    for (uint32_t i = 0; i < indentLevel; ++i) out << "    ";
}

void JSONStreamWriter::writeQuoted(std::ostream& out, const std::string& text) {
    static const char kHexDigits[] = "0123456789abcdef";
    out << '"';
    for (const char ch : text) {
        // char may be signed; the unsigned copy keeps b >> 4 a valid index from 0 to 15 for bytes
        // above 0x7F.
        const auto b = static_cast<unsigned char>(ch);
        switch (b) {
            case '\\':
            case '"':
                out << '\\' << ch;
                break;
            case '\b':
                out << "\\b";
                break;
            case '\f':
                out << "\\f";
                break;
            case '\n':
                out << "\\n";
                break;
            case '\r':
                out << "\\r";
                break;
            case '\t':
                out << "\\t";
                break;
            default:
                if (b >= 0x20 && b <= 0x7E) {
                    out << ch;
                } else {
                    out << "\\u00" << kHexDigits[b >> 4] << kHexDigits[b & 0xF];
                }
        }
    }
    out << '"';
}

std::ostream& JSONStreamWriter::write(std::ostream& out, const JSONValue& value) {
    // std::hex stays set on a stream, so the caller's flags are saved here and put back at the
    // end; writing 31 as 0x1f must not change how later numbers are printed.
    const std::ios_base::fmtflags flags = out.flags();
    switch (value.getType()) {
        case JSONValue::String:
            writeQuoted(out, value.getString());
            break;
        case JSONValue::UnsignedInteger:
            if (hexIntegers) {
                out << "0x" << std::hex << value.getU64();
            } else {
                out << std::dec << value.getU64();
            }
            break;
        case JSONValue::SignedInteger:
            // Decimal even with hexIntegers, since std::hex would print the two's complement bits
            // without a sign.
            out << std::dec << value.getS64();
            break;
        case JSONValue::FloatingPoint:
            out << formatShortestDouble(value.getDouble());
            break;
        case JSONValue::Object:
            writeObject(out, value);
            break;
        case JSONValue::Array:
            writeArray(out, value);
            break;
        case JSONValue::True:
            out << "true";
            break;
        case JSONValue::False:
            out << "false";
            break;
        case JSONValue::Null:
            out << "null";
            break;
    }
    out.flags(flags);
    return out.flush();
}

// The indent drops before the last line break, so the closing brace lines up with the line that
// opened the object. With `pretty` set, an empty object still gets a line break between its
// braces.
void JSONStreamWriter::writeObject(std::ostream& out, const JSONValue& value) {
    out << '{';
    increaseIndent();
    for (auto it = value.objectBegin(); it != value.objectEnd(); ++it) {
        if (it != value.objectBegin()) out << ',';
        writeNewLine(out);
        writeQuoted(out, it->first);
        out << separator << ':' << separator;
        write(out, it->second);
    }
    decreaseIndent();
    writeNewLine(out);
    out << '}';
}

// Adds no line breaks of its own; in pretty output only objects inside the array start new lines.
void JSONStreamWriter::writeArray(std::ostream& out, const JSONValue& value) {
    out << '[';
    for (auto it = value.arrayBegin(); it != value.arrayEnd(); ++it) {
        if (it != value.arrayBegin()) out << ',' << separator;
        write(out, *it);
    }
    out << ']';
}

// Objects that are members of a checkpoint object get the header order too, because writeMember()
// comes back to this method.
std::ostream& JSONCheckpointWriter::write(std::ostream& out, const JSONValue& value) {
    if (value.getType() != JSONValue::Object) return JSONStreamWriter::write(out, value);
    writeCheckpointObject(out, value);
    return out;
}

// The colon has spaces around it in compact output too, unlike in writeObject().
void JSONCheckpointWriter::writeMember(std::ostream& out, const std::string& key, const JSONValue& value) {
    writeNewLine(out);
    writeQuoted(out, key);
    out << " : ";
    write(out, value);
}

// With members a, component and version, the output order is component, version, a: header keys
// first where present, then the rest in key order.
void JSONCheckpointWriter::writeCheckpointObject(std::ostream& out, const JSONValue& object) {
    static const char* const kHeaderKeys[] = {"component", "version"};
    out << '{';
    increaseIndent();
    bool first = true;
    // `first` spans both loops, so a comma precedes every member but the first, whether or not
    // header keys exist.
    auto separate = [&] {
        if (!first) out << ',';
        first = false;
    };
    for (const char* key : kHeaderKeys) {
        // get() throws for an absent key, so its presence is tested first.
        if (!object.hasKey(key)) continue;
        separate();
        writeMember(out, key, object.get(key));
    }
    for (auto it = object.objectBegin(); it != object.objectEnd(); ++it) {
        // Skips what the first loop wrote. A key added to kHeaderKeys must be added here as well,
        // or it would be written twice.
        if (it->first == kHeaderKeys[0] || it->first == kHeaderKeys[1]) continue;
        separate();
        writeMember(out, it->first, it->second);
    }
    decreaseIndent();
    writeNewLine(out);
    out << '}';
}

}  // namespace loom
