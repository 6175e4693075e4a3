// The two object shapes that the JSON text parser tries before a plain
// object: 64-bit marker objects and JSON-RPC message objects.

#include <cerrno>
#include <cstdlib>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_wordjson.h"
#include "opal/core/opal_wordjson_reader.h"
#include "opal/json/opal_json_parser.h"

namespace opal {
namespace r0main {

using namespace wordjson;

namespace {

constexpr OpalPreEncodedKey kInstIdKey("instId");
constexpr OpalPreEncodedKey kCodeKey("code");
constexpr OpalPreEncodedKey kMessageKey("message");
constexpr OpalPreEncodedKey kDataKey("data");

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isQuote(char c) {
    return c == '"' || c == '\'';
}

}  // namespace

// What a message attempt has seen so far; the values of "params", "result"
// and "error" are parsed into the scratch writer in text order.
struct OpalJsonParser::MessageShape {
    // The member read last sets the kind: "method" and "params" a request, "result" a response,
    // "error" an error response. None means that no such member has come yet, and parseMessage
    // then gives the object up.
    enum Kind { None, Request, Response, ErrorResponse };

    bool versionSeen = false;
    bool idSeen = false;
    uint64_t id = 0;
    bool methodSeen = false;
    std::string method;
    Kind kind = None;
    // Values go here and not into the real output, so an attempt that is given up leaves the
    // output as it was.
    OpalWordJsonWriter scratch;
    // Where the values in the scratch writer start in the text.
    std::vector<const char*> valuePositions;
};

// Each member value must be a plain decimal number of at most 32 bits; any other value ends the
// attempt. Other member names are accepted with such a number and have no effect. The position may
// stand anywhere in the object when the result is false, so the caller needs its own saved start.
bool OpalJsonParser::parse64BitMarker(bool& isSigned, uint64_t& value) {
    bool haveHigh = false;
    bool haveLow = false;
    uint64_t high = 0;
    uint64_t low = 0;
    isSigned = false;
    if (*pos_ == '}') return false;
    for (;;) {
        std::string_view name;
        if (!parseMemberName(name)) return false;
        skipBlanks();
        if (*pos_ != ':') return false;
        ++pos_;
        skipBlanks();
        if (!isDigit(*pos_)) return false;
        uint64_t number = 0;
        for (; isDigit(*pos_); ++pos_) {
            number = number * 10 + static_cast<uint64_t>(*pos_ - '0');
            // Testing after every digit keeps the number below 2^32 before the next
            // multiplication, so the 64-bit arithmetic cannot wrap.
            if (number > 0xFFFFFFFFULL) return false;
        }
        // Both high names fill the same half, so an object with two high members is refused even
        // when their signedness differs.
        if (name == "__OpalU64H" || name == "__OpalS64H") {
            if (haveHigh) return false;
            haveHigh = true;
            high = number;
            isSigned = name == "__OpalS64H";
        } else if (name == "__Opal64L") {
            if (haveLow) return false;
            haveLow = true;
            low = number;
        }
        skipBlanks();
        if (*pos_ == ',') {
            ++pos_;
            skipBlanks();
            if (*pos_ == '}') break;
        } else if (*pos_ == '}') {
            break;
        } else {
            return false;
        }
    }
    ++pos_;
    if (!haveHigh || !haveLow) return false;
    // High 1 and low 2 give 4294967298. A signed value is returned as its bit pattern: both halves
    // 4294967295 stand for -1.
    value = high << 32 | low;
    return true;
}

// Nothing reaches the real writer before all the members are read and the shape checks pass. On
// false, the values parsed so far stay in attemptedValues_.
bool OpalJsonParser::parseMessage() {
    if (*pos_ == '}') return false;
    MessageShape shape;
    for (;;) {
        std::string_view name;
        if (!parseMemberName(name)) return false;
        skipBlanks();
        if (*pos_ != ':') return false;
        ++pos_;
        skipBlanks();
        if (!readMessageMember(name, shape)) return false;
        skipBlanks();
        if (*pos_ == ',') {
            ++pos_;
            skipBlanks();
            if (*pos_ == '}') break;
        } else if (*pos_ == '}') {
            break;
        } else {
            return false;
        }
    }
    ++pos_;
    if (!shape.versionSeen) return false;
    if (shape.kind == MessageShape::None) return false;
    // A request needs its method, so "params" alone is not enough. The two response kinds need an
    // id; a request without one becomes a notification.
    if (shape.kind == MessageShape::Request ? !shape.methodSeen : !shape.idSeen) return false;
    // The message is accepted, so no plain object will parse this text again and the kept copies
    // can go.
    for (const char* position : shape.valuePositions) attemptedValues_.erase(position);
    appendMessage(shape);
    return true;
}

// False means that the object is not a message, whether for an unknown name or an unfitting value.
// The name may be a view into the buffer that the next string literal reuses, so it is compared
// before any value is parsed.
bool OpalJsonParser::readMessageMember(std::string_view name, MessageShape& shape) {
    if (name == "jsonrpc") {
        if (!isQuote(*pos_)) return false;
        shape.versionSeen = parseString() == "2.0";
        return shape.versionSeen;
    }
    if (name == "id") {
        if (*pos_ == '{') {
            ++pos_;
            skipBlanks();
            bool isSigned = false;
            // An id is unsigned, so a marker with the signed high name ends the attempt.
            if (!parse64BitMarker(isSigned, shape.id) || isSigned) return false;
        } else {
            char* stop = nullptr;
            // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE
            // would otherwise refuse a good id. Base 0 also reads hexadecimal and octal: 0x10 is
            // 16 and 010 is 8.
            errno = 0;
            shape.id = std::strtoull(pos_, &stop, 0);
            if (stop == pos_ || errno == ERANGE) return false;
            pos_ = stop;
        }
        shape.idSeen = true;
        return true;
    }
    if (name == "method") {
        if (!isQuote(*pos_)) return false;
        shape.method = parseString();
        shape.methodSeen = true;
        shape.kind = MessageShape::Request;
        return true;
    }
    MessageShape::Kind kind;
    if (name == "params") {
        kind = MessageShape::Request;
    } else if (name == "result") {
        kind = MessageShape::Response;
    } else if (name == "error") {
        kind = MessageShape::ErrorResponse;
    } else {
        return false;
    }
    const char* const start = pos_;
    const size_t first = shape.scratch.size();
    OpalWordJsonWriter* const outer = writer_;
    // The nested parse appends to whatever writer_ points at, so the swap sends its words to the
    // scratch writer. It must be undone on an exception too, because the scratch writer is
    // destroyed with the shape.
    writer_ = &shape.scratch;
    try {
        parseValue();
    } catch (...) {
        writer_ = outer;
        throw;
    }
    writer_ = outer;
    const uint64_t* words = shape.scratch.data() + first;
    // The copy holds only the words from first onwards, which belong to this value, together with
    // the text position after it. The key is the position where the value starts.
    attemptedValues_[start] =
        AttemptedValue{std::vector<uint64_t>(words, words + (shape.scratch.size() - first)), pos_};
    shape.valuePositions.push_back(start);
    shape.kind = kind;
    return true;
}

void OpalJsonParser::appendMessage(const MessageShape& shape) {
    OpalWordJsonWriter& out = *writer_;
    OpalWordJsonReader scratch(shape.scratch.data(), shape.scratch.data() + shape.scratch.size());
    const size_t header = out.size();
    if (shape.kind == MessageShape::Request) {
        uint64_t target = 0;
        const bool hasParams = !scratch.atEnd();
        if (hasParams) {
            // Only checks that the params are an Object and reads instId; the
            // members are copied below from a fresh reader.
            OpalWordJsonReader probe = scratch;
            OpalWordJsonObjectReader params = probe.beginObject();
            bool present = false;
            params.getOptionalU64(kInstIdKey, target, present, 0);
        }
        out.append(kPlaceholder);
        // A notification gets id 0 here, and the notification flag below tells it from a request
        // whose id really is 0.
        out.append(shape.idSeen ? shape.id : 0);
        out.append(target);
        out.writeString(shape.method);
        OpalWordJsonRequestWriter request;
        request.writer = &out;
        request.headerIndex = header;
        request.params = out.beginObject();
        request.params.addU64(kInstIdKey, target);
        request.notification = !shape.idSeen;
        if (hasParams) {
            OpalWordJsonObjectReader params = scratch.beginObject();
            OpalWordJsonReader& members = params.getReader();
            // Members are copied until the object's end position. The names and values go straight
            // to the output writer, so each pair has to be counted by hand.
            while (members.getPosition() < params.getEnd()) {
                std::string name;
                OpalValue value;
                members.readString(name, true);
                members.readValue(value);
                out.writeString(name);
                out.writeValue(value);
                request.params.countMember();
            }
        }
        out.endRequestMessage(request);
        return;
    }
    out.append(kPlaceholder);
    out.append(shape.id);
    out.append(shape.id >> 32);
    if (shape.kind == MessageShape::Response) {
        out.append(0);
        OpalValue result;
        scratch.readValue(result);
        out.writeValue(result);
    } else {
        OpalWordJsonObjectReader error = scratch.beginObject();
        int64_t code = 0;
        error.getMandatoryS64(kCodeKey, code);
        // The cut to 32 bits comes before the zero test, so a code such as 4294967296, which
        // becomes 0, is refused as well.
        const int32_t code32 = static_cast<int32_t>(code);
        // Code 0 marks a success response in WordJSON: an error with it would
        // be read back as a result followed by stray words.
        if (code32 == E_ok)
            throw OpalErrorJsonParseError("error object with error code 0 in JSON-RPC error response");
        // The sign is extended to the full word: -32600 is stored as 0xFFFFFFFFFFFF80A8.
        out.append(static_cast<uint64_t>(static_cast<int64_t>(code32)));
        std::string message;
        error.getMandatoryString(kMessageKey, message);
        out.writeString(message);
        OpalValue data;
        // Without "data" no word is written for it, and the message ends after its string.
        if (error.getOptionalValue(kDataKey, data)) out.writeValue(data);
    }
    out.endResponseMessage(header);
}

}  // namespace r0main
}  // namespace opal
