/*
 * Turns JSON text and strings into plain vectors of 64-bit words that tests can compare with ==.
 * The words are first built in an OpalWordJsonWriter and then copied out by wordsOf, so they
 * outlive the writer; concat joins such pieces into larger values.
 */
#pragma once
// Helpers of the JSON text tests: parsing into words and building expected
// words.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "opal/core/opal_wordjson_writer.h"
#include "opal/json/opal_json_parser.h"

namespace opal_json_test {

using Words = std::vector<uint64_t>;

inline Words wordsOf(const opal::r0main::OpalWordJsonWriter& writer) {
    return Words(writer.data(), writer.data() + writer.size());
}

inline Words parse(const std::string& text) {
    opal::r0main::OpalWordJsonWriter writer;
    opal::r0main::OpalJsonParser().parseInto(text, writer);
    return wordsOf(writer);
}

inline Words stringWords(const std::string& text) {
    opal::r0main::OpalWordJsonWriter writer;
    writer.writeString(text);
    return wordsOf(writer);
}

// Copies the bits unchanged, so 0.0 and -0.0 stay different, which comparing the doubles would not
// show.
inline uint64_t doubleBits(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline Words concat(std::initializer_list<Words> parts) {
    Words all;
    for (const Words& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

}  // namespace opal_json_test
