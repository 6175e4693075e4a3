// The golden words shared with the Python codec: every value written gives
// its words, and its words read back and written again give the same words.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "opal/core/opal_value.h"
#include "opal/core/opal_wordjson_reader.h"
#include "opal/core/opal_wordjson_writer.h"

using namespace opal::r0main;

namespace {

struct GoldenCase {
    std::string kind;
    std::string value;
    std::vector<uint64_t> words;
};

std::vector<std::string> splitOn(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

// A JSON string literal whose \u00XX escapes stand for single bytes.
std::string parseStringLiteral(const std::string& literal) {
    std::string text;
    for (size_t i = 1; i + 1 < literal.size(); ++i) {
        if (literal[i] != '\\') {
            text += literal[i];
        } else if (literal[i + 1] == 'u') {
            text += static_cast<char>(std::stoul(literal.substr(i + 2, 4), nullptr, 16));
            i += 5;
        } else {
            text += literal[++i];
        }
    }
    return text;
}

OpalValue makeValue(const GoldenCase& c) {
    if (c.kind == "null") return OpalValue();
    if (c.kind == "bool") return OpalValue::fromBool(c.value == "true");
    if (c.kind == "u64") return OpalValue::fromU64(std::stoull(c.value));
    if (c.kind == "s64") return OpalValue::fromS64(std::stoll(c.value));
    if (c.kind == "double") return OpalValue::fromDouble(std::strtod(c.value.c_str(), nullptr));
    if (c.kind == "string") return OpalValue::fromString(parseStringLiteral(c.value));
    if (c.kind == "bytes") {
        std::vector<uint8_t> bytes;
        if (c.value != "-") {
            for (size_t i = 0; i + 1 < c.value.size(); i += 2)
                bytes.push_back(std::stoul(c.value.substr(i, 2), nullptr, 16));
        }
        return OpalValue::fromByteArray(bytes);
    }
    if (c.kind == "u64array") {
        std::vector<uint64_t> words;
        if (c.value != "-") {
            for (const std::string& w : splitOn(c.value, ',')) words.push_back(std::stoull(w, nullptr, 16));
        }
        return OpalValue::fromU64Array(words);
    }
    ADD_FAILURE() << "unknown kind " << c.kind;
    return OpalValue();
}

std::vector<GoldenCase> loadCases() {
    std::ifstream in(OPAL_GOLDEN_WORDS_FILE);
    EXPECT_TRUE(in.good()) << OPAL_GOLDEN_WORDS_FILE;
    std::vector<GoldenCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> columns = splitOn(line, '\t');
        EXPECT_EQ(columns.size(), 3u) << line;
        if (columns.size() != 3) continue;
        GoldenCase c{columns[0], columns[1], {}};
        for (const std::string& w : splitOn(columns[2], ' ')) c.words.push_back(std::stoull(w, nullptr, 16));
        cases.push_back(c);
    }
    return cases;
}

std::vector<uint64_t> encode(const OpalValue& value) {
    OpalWordJsonWriter writer;
    writer.writeValue(value);
    return std::vector<uint64_t>(writer.data(), writer.data() + writer.size());
}

}  // namespace

TEST(WordJsonGolden, WriterAndReaderAgreeWithTheTable) {
    const std::vector<GoldenCase> cases = loadCases();
    EXPECT_GE(cases.size(), 20u);
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.kind + " " + c.value);
        const OpalValue value = makeValue(c);
        EXPECT_EQ(encode(value), c.words);

        OpalWordJsonReader reader(c.words.data(), c.words.data() + c.words.size());
        OpalValue decoded;
        reader.readValue(decoded);
        EXPECT_TRUE(reader.atEnd());
        const bool readsAsUnsigned = c.kind == "s64" && (c.words[0] >> 60) == 0;
        EXPECT_EQ(decoded.getType(), readsAsUnsigned ? OpalValue::NumberU64 : value.getType());
        EXPECT_EQ(encode(decoded), c.words);
    }
}
