// The golden words shared with the Python codec: every value written gives
// its words, and its words read back and written again give the same words.
// Scalars are written from an OpalValue, Arrays and Objects by the JSON text
// parser (through the same writer), messages by the request record and the
// received request's response writers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "opal/core/opal_value.h"
#include "opal/core/opal_wordjson_reader.h"
#include "opal/core/opal_wordjson_writer.h"
#include "opal/json/opal_json_parser.h"
#include "opal/json/opal_json_printer.h"
#include "opal/msg/opal_interface.h"
#include "opal/msg/opal_outgoing_request.h"
#include "opal/msg/opal_received_request.h"

using namespace opal::r0main;

namespace {

// One table row. The kind decides how the value text is read and which route encodes it; words is
// the expected result.
struct GoldenCase {
    std::string kind;
    std::string value;
    std::vector<uint64_t> words;
};

// An empty part between separators is kept, but nothing follows a final separator, because getline
// stops at the end of input. A row whose last column is empty thus has 2 columns and fails the
// count in loadCases.
std::vector<std::string> splitOn(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

// A JSON string literal whose \u00XX escapes stand for single bytes.
std::string parseStringLiteral(const std::string& literal) {
    // Starts behind the opening quote and stops before the closing one.
    std::string text;
    for (size_t i = 1; i + 1 < literal.size(); ++i) {
        if (literal[i] != '\\') {
            text += literal[i];
        } else if (literal[i + 1] == 'u') {
            text += static_cast<char>(std::stoul(literal.substr(i + 2, 4), nullptr, 16));
            // With the loop's own step this passes the six characters of the escape.
            i += 5;
        } else {
            // Other escapes give the character behind the backslash, which suits a quote or a
            // backslash.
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
        // A lone dash stands for an empty value; otherwise the column is pairs of hex digits, one
        // pair for a byte.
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
    // Null lets the test go on with the next row after the failure is recorded.
    return OpalValue();
}

constexpr OpalPreEncodedKey kGoldenId("id");
constexpr OpalPreEncodedKey kGoldenTarget("target");
constexpr OpalPreEncodedKey kGoldenMethod("method");
constexpr OpalPreEncodedKey kGoldenParams("params");
constexpr OpalPreEncodedKey kGoldenResult("result");
constexpr OpalPreEncodedKey kGoldenCode("code");
constexpr OpalPreEncodedKey kGoldenMessage("message");
constexpr OpalPreEncodedKey kGoldenData("data");

bool isMessageKind(const std::string& kind) {
    return kind == "request" || kind == "notification" || kind == "response" || kind == "error";
}

// The message row's JSON object, whose members describe the message.
struct MessageFields {
    // value is declared before reader, so it exists before the reader is set on it and is
    // destroyed after it.
    explicit MessageFields(const std::string& text) : value(parseJsonValue(text)) { reader.init(value); }
    OpalValue value;
    OpalWordJsonReader reader;
};

// A request to target 0 with the id, whose responses carry that id.
std::vector<uint64_t> requestWords(const std::string& kind, OpalWordJsonObjectReader& fields) {
    uint64_t id = 0, target = 0;
    std::string method;
    bool present = false;
    if (kind == "request") fields.getMandatoryU64(kGoldenId, id);
    fields.getOptionalU64(kGoldenTarget, target, present, 0);
    fields.getOptionalString(kGoldenMethod, method, present, "m");
    OpalOutgoingRequest request;
    request.beginRequest(method, target);
    // findMember leaves the reader on the params value, and readRawValue hands that value over as
    // a separate reader for the copy loop.
    if (fields.findMember(kGoldenParams)) {
        OpalWordJsonReader params = fields.getReader().readRawValue();
        OpalWordJsonObjectReader members = params.beginObject();
        std::string name;
        OpalValue member;
        while (params.getPosition() != members.getEnd()) {
            params.readString(name, true);
            params.readValue(member);
            request.messageBuffer.writeString(name);
            request.messageBuffer.writeValue(member);
            // Name and value are written straight to the buffer, past the params writer, so the
            // member count has to be raised by hand.
            request.getParams().countMember();
        }
    }
    // Word 1 is the request id. For a notification no id was read, so it is 0.
    request.messageBuffer[1] = id;
    // Set before finishMessage, so that the finished words are those of a notification where the
    // row asks for one.
    request.requestWriter.notification = kind == "notification";
    request.finishMessage();
    const OpalWordJsonWriter& words = request.messageBuffer;
    return std::vector<uint64_t>(words.data(), words.data() + words.size());
}

class ResponseCapture : public OpalInterface {
public:
    void opalHandleMessage(const uint64_t* message) override {
        // Just a pointer arrives, so the length comes from the low 48 bits of the header, the
        // message's total in words.
        words.assign(message, message + (message[0] & wordjson::kLow48));
    }
    std::vector<uint64_t> words;
};

std::vector<uint64_t> encodeMessage(const GoldenCase& c) {
    MessageFields fields(c.value);
    OpalWordJsonObjectReader object = fields.reader.beginObject();
    if (c.kind == "request" || c.kind == "notification") return requestWords(c.kind, object);
    // A response is made by answering a request with the same id, so that request is built first
    // and opened as if received. received gets a bare pointer, so the vector stays in scope until
    // the response is finished.
    const std::vector<uint64_t> request = requestWords("request", object);
    OpalReceivedRequest received(request.data());
    if (c.kind == "response") {
        OpalValue result;
        object.getOptionalValue(kGoldenResult, result);
        received.beginResponse().writeValue(result);
    } else {
        int64_t code = 0;
        std::string message;
        OpalValue data;
        object.getMandatoryS64(kGoldenCode, code);
        object.getMandatoryString(kGoldenMessage, message);
        const bool hasData = object.getOptionalValue(kGoldenData, data);
        received.setErrorResponse(static_cast<OpalErrorCode>(code), message,
                                  hasData ? data.toJsonText(CompactWith64BitMarkers) : std::string());
    }
    ResponseCapture capture;
    // The capture is read right after this, which relies on the handler being called before
    // finishResponse returns.
    received.finishResponse(capture);
    return capture.words;
}

std::vector<uint64_t> encodeRow(const GoldenCase& c) {
    if (isMessageKind(c.kind)) return encodeMessage(c);
    OpalWordJsonWriter writer;
    if (c.kind == "array" || c.kind == "object") {
        OpalJsonParser().parseInto(c.value, writer);
    } else {
        writer.writeValue(makeValue(c));
    }
    return std::vector<uint64_t>(writer.data(), writer.data() + writer.size());
}

OpalValue::Type expectedType(const GoldenCase& c) {
    if (c.kind == "array") return OpalValue::Array;
    if (c.kind == "object") return OpalValue::Object;
    if (isMessageKind(c.kind)) return OpalValue::Message;
    // A non-negative s64 in the inline form reads back as a u64.
    if (c.kind == "s64" && (c.words[0] >> 60) == 0) return OpalValue::NumberU64;
    return makeValue(c).getType();
}

std::vector<GoldenCase> loadCases() {
    std::ifstream in(OPAL_GOLDEN_WORDS_FILE);
    // A fatal assertion cannot be used in a function that returns a value. An unreadable file is
    // recorded as a failure here and gives an empty list.
    EXPECT_TRUE(in.good()) << OPAL_GOLDEN_WORDS_FILE;
    std::vector<GoldenCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> columns = splitOn(line, '\t');
        EXPECT_EQ(columns.size(), 3u) << line;
        // A malformed row is reported above and left out, since the lines below index three
        // columns.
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
    // Without a lower bound an empty or cut table could pass, as the loop would check little or
    // nothing.
    EXPECT_GE(cases.size(), 30u);
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.kind + " " + c.value);
        EXPECT_EQ(encodeRow(c), c.words);

        // The second half starts from the table's words and not from those just written, so the
        // reader is held to the table by itself.
        OpalWordJsonReader reader(c.words.data(), c.words.data() + c.words.size());
        OpalValue decoded;
        reader.readValue(decoded);
        EXPECT_TRUE(reader.atEnd());
        EXPECT_EQ(decoded.getType(), expectedType(c));
        EXPECT_EQ(encode(decoded), c.words);
    }
}

TEST(WordJsonGolden, RequestRowsOpenAsReceivedRequests) {
    for (const GoldenCase& c : loadCases()) {
        if (c.kind != "request" && c.kind != "notification") continue;
        SCOPED_TRACE(c.value);
        // The request is opened from the table's words alone, and the JSON column says what it
        // should hold.
        OpalReceivedRequest received(c.words.data());
        MessageFields fields(c.value);
        OpalWordJsonObjectReader object = fields.reader.beginObject();
        std::string method;
        // Mandatory here, so a request row must name its method, although requestWords would fall
        // back to "m".
        object.getMandatoryString(kGoldenMethod, method);
        EXPECT_EQ(received.getMethodName(), method);
        EXPECT_EQ(received.isNotification(), c.kind == "notification");
    }
}
