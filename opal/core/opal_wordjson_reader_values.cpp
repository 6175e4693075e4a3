/*
 * Reads a value of whatever kind comes next into an OpalValue, and skips, isolates or maps whole
 * values. readValue handles the common kinds inline and passes the rest to readValueTagged, which
 * picks a typed read by the header's type. Containers and messages are not decoded: skipValue
 * finds their end and the span of words goes into the value. readObjectToMap runs readValue over
 * an object's members.
 */
#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_wordjson.h"
#include "opal/core/opal_wordjson_reader.h"

namespace opal {
namespace r0main {

using namespace wordjson;

void throwZeroSizedValue(uint64_t header) {
    switch (topByte(header)) {
        case 0xA0:
            throw OpalErrorWordJsonEncodingError("Malformatted array.");
        case 0xE2:
            throw OpalErrorWordJsonEncodingError("Malformatted response.");
        default:
            // Nibble E other than 0xE2 is a request or notification; what remains is reported as
            // an object.
            throw OpalErrorWordJsonEncodingError(topNibble(header) == 0xE ? "Malformatted request."
                                                                          : "Malformatted object.");
    }
}

void OpalWordJsonReader::init(const OpalValue& value) {
    const OpalValue::Type type = value.getType();
    if (type != OpalValue::Array && type != OpalValue::Object && type != OpalValue::Message) {
        throw OpalInternalError(
            "OpalWordJsonReader::init(OpalValue&) called for type other than array, object or message.");
    }
    size_t count = 0;
    pos_ = value.getWordJsonDataForObjectOrArray(count);
    end_ = pos_ + count;
}

void OpalWordJsonReader::readValueTagged(OpalValue& out) {
    const uint64_t h = header();
    switch (getWordJsonValueType(h)) {
        case OpalValue::Null:
            // The type comes from the header's tag, so the whole word is still compared with the
            // one valid Null.
            if (h != kNull) throw OpalErrorTypeMismatch("Got non-Null value when expecting Null.");
            ++pos_;
            out.setNull();
            return;
        case OpalValue::Boolean: {
            bool value;
            readBool(value);
            out.setBool(value);
            return;
        }
        case OpalValue::NumberU64: {
            // A two-word number cut off after its header also arrives here from readValue, and
            // readU64 throws the end error for it.
            uint64_t value;
            readU64(value);
            out.setU64(value);
            return;
        }
        case OpalValue::NumberS64: {
            int64_t value;
            readS64(value);
            out.setS64(value);
            return;
        }
        case OpalValue::NumberDouble: {
            double value;
            readDouble(value);
            out.setDouble(value);
            return;
        }
        case OpalValue::String: {
            const char* chars;
            uint64_t length;
            uint64_t words;
            stringAt(chars, length, words);
            out.setString(chars, length);
            pos_ += words;
            return;
        }
        case OpalValue::U64Array: {
            std::vector<uint64_t> words;
            readU64Array(words);
            out = OpalValue::fromU64Array(words);
            return;
        }
        case OpalValue::ByteArray: {
            std::vector<uint8_t> bytes;
            readByteArray(bytes);
            out = OpalValue::fromByteArray(bytes);
            return;
        }
        case OpalValue::Object:
            // An Object in the wrapped form becomes a ByteArray value; other objects stay as
            // words.
            if (atByteArrayObject()) {
                std::vector<uint8_t> bytes;
                readByteArray(bytes);
                out = OpalValue::fromByteArray(bytes);
                return;
            }
            break;
        default:  // Array, Message
            break;
    }
    // skipValue checks the size before the span is used, and out is assigned last, so a malformed
    // container leaves out as it was.
    const uint64_t* start = pos_;
    skipValue();
    OpalValue words;
    words.setWordJsonDataForObjectOrArray(start, static_cast<size_t>(pos_ - start));
    out = std::move(words);
}

void OpalWordJsonReader::readValueAt(OpalValue& out) const {
    // The copy shares the words but has its own position, so this reader stays where it is.
    OpalWordJsonReader copy = *this;
    copy.readValue(out);
}

void OpalWordJsonReader::skipValue() {
    const uint64_t size = getSkippableValueSize(header());
    if (size > remaining()) {
        // Unlike need(), an overrun here gives up the rest of the range: with 3 words left and a
        // size of 5, the position goes to the end before the throw.
        pos_ = end_;
        throwOutOfData();
    }
    pos_ += size;
}

OpalWordJsonReader OpalWordJsonReader::readRawValue() const {
    const uint64_t size = getWordJsonValueSize(header());
    need(size);
    return OpalWordJsonReader(pos_, pos_ + size);
}

void OpalWordJsonReader::readObjectToMap(std::map<std::string, OpalValue>& out) {
    // Opened before the map is cleared, so a value that is no Object leaves the map untouched.
    OpalWordJsonObjectReader object = beginObject();
    out.clear();
    std::string name;
    OpalValue value;
    // The loop runs by position, not by the member count. The open object has narrowed end_, so a
    // name without a value throws the end error instead of reading past the object.
    while (pos_ < object.getEnd()) {
        readString(name, true);
        try {
            readValue(value);
        } catch (OpalErrorTypeMismatch& mismatch) {
            // The name is added to the exception in flight, which is then rethrown. Members read
            // earlier stay in the map.
            mismatch.setMemberNameContext(name);
            throw;
        }
        out[name] = std::move(value);
    }
}

}  // namespace r0main
}  // namespace opal
