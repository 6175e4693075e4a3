#pragma once
// The building blocks that every record reader and writer shares: member
// reads that name the member in a type mismatch, lists and maps of nested
// records, and Objects and Arrays that close themselves.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_key.h"
#include "opal/core/opal_wordjson.h"
#include "opal/core/opal_wordjson_reader.h"
#include "opal/core/opal_wordjson_writer.h"

namespace opal {
namespace r0main {

// The value that marks an absent id or address.
constexpr uint64_t kAllOnes = ~uint64_t{0};

// Runs read on the reader; a type mismatch from it, however deep, leaves
// with the data naming this member.
template <class Read>
void readNamed(OpalWordJsonReader& reader, const OpalPreEncodedKey& key, Read read) {
    try {
        read(reader);
    } catch (OpalErrorTypeMismatch& mismatch) {
        mismatch.setMemberKeyContext(key);
        throw;
    }
}

template <class Read>
void readNamed(OpalWordJsonReader& reader, const std::string& name, Read read) {
    try {
        read(reader);
    } catch (OpalErrorTypeMismatch& mismatch) {
        mismatch.setMemberNameContext(name);
        throw;
    }
}

// Reads the member when the Object has it and returns whether it had it.
template <class Read>
bool readOptionalMember(OpalWordJsonObjectReader& object, const OpalPreEncodedKey& key, Read read) {
    if (!object.findMember(key)) return false;
    readNamed(object.getReader(), key, read);
    return true;
}

// Reads the member; an Object without it throws OpalErrorUnknownMember.
template <class Read>
void readMandatoryMember(OpalWordJsonObjectReader& object, const OpalPreEncodedKey& key, Read read) {
    if (!object.findMember(key)) throw OpalErrorUnknownMember(key);
    readNamed(object.getReader(), key, read);
}

// The most elements a list argument may claim, and the message of
// E_unsupported_argument_value for an Array that claims more.
struct RecordCountLimit {
    uint64_t maxCount;
    const char* message;
};

// Throws E_unsupported_argument_value with the limit's message when count
// exceeds it.
void checkRecordCount(uint64_t count, const RecordCountLimit& limit);

// Reads an Array of records into the list in place. The list takes the
// element count only after the array reader has checked it against the
// words the Array holds, and against the limit when one is given.
template <class T, class ReadElement>
void readRecordArray(OpalWordJsonReader& reader, std::vector<T>& list, ReadElement readElement,
                     const RecordCountLimit* limit = nullptr) {
    OpalWordJsonArrayReader array = reader.beginArray();
    if (limit) checkRecordCount(array.getCount(), *limit);
    list.resize(static_cast<size_t>(array.getCount()));
    for (T& element : list) readElement(reader, element);
}

// Reads an Object of named records into the map (emptied first); a name
// that occurs twice keeps the later record. A type mismatch inside a
// member's record leaves with the data naming that member.
template <class T, class ReadValue>
void readRecordMap(OpalWordJsonReader& reader, std::map<std::string, T>& map, ReadValue readValue) {
    OpalWordJsonObjectReader object = reader.beginObject();
    map.clear();
    std::string name;
    while (reader.getPosition() < object.getEnd()) {
        reader.readString(name, true);
        readNamed(reader, name, [&](OpalWordJsonReader& r) { readValue(r, map[name]); });
    }
}

// The words as a NumberU64 array.
template <class Allocator = std::allocator<uint64_t>>
void writeU64Array(OpalWordJsonWriter& writer, const std::vector<uint64_t, Allocator>& words) {
    writer.append(wordjson::kU64ArrayHeader + words.size());
    writer.append(words.data(), words.size());
}

// An Object being written; its header is completed when it leaves scope,
// also on the way out of an exception.
class RecordObjectWriter {
public:
    explicit RecordObjectWriter(OpalWordJsonWriter& writer)
        : writer_(writer), object_(writer.beginObject()) {}
    RecordObjectWriter(const RecordObjectWriter&) = delete;
    RecordObjectWriter& operator=(const RecordObjectWriter&) = delete;
    ~RecordObjectWriter() { object_.close(); }

    void addU64(const OpalPreEncodedKey& key, uint64_t value) { object_.addU64(key, value); }
    void addString(const OpalPreEncodedKey& key, const std::string& value) { object_.addString(key, value); }
    // Flags travel only when set: a false Boolean is never written.
    void addTrue(const OpalPreEncodedKey& key) { object_.addBool(key, true); }
    template <class Allocator = std::allocator<uint64_t>>
    void addU64Array(const OpalPreEncodedKey& key, const std::vector<uint64_t, Allocator>& words) {
        add(key, [&](OpalWordJsonWriter& writer) { writeU64Array(writer, words); });
    }
    // A member whose value write appends.
    template <class Write>
    void add(const OpalPreEncodedKey& key, Write write) {
        writer_.writeKey(key);
        write(writer_);
        object_.countMember();
    }

private:
    OpalWordJsonWriter& writer_;
    OpalWordJsonObjectWriter object_;
};

// An Array being written: a placeholder header and the element count, closed
// to the Array header when it leaves scope, also on the way out of an
// exception.
class RecordArrayWriter {
public:
    explicit RecordArrayWriter(OpalWordJsonWriter& writer);
    RecordArrayWriter(const RecordArrayWriter&) = delete;
    RecordArrayWriter& operator=(const RecordArrayWriter&) = delete;
    ~RecordArrayWriter();

    void countElement() { ++writer_[headerIndex_ + 1]; }

private:
    OpalWordJsonWriter& writer_;
    size_t headerIndex_;
};

void writeStringArray(OpalWordJsonWriter& writer, const std::vector<std::string>& strings);

template <class T, class WriteElement>
void writeRecordArray(OpalWordJsonWriter& writer, const std::vector<T>& list, WriteElement writeElement) {
    RecordArrayWriter array(writer);
    for (const T& element : list) {
        writeElement(writer, element);
        array.countElement();
    }
}

// An Object of named records in the map's order (byte-wise ascending names).
template <class T, class WriteValue>
void writeRecordMap(OpalWordJsonWriter& writer, const std::map<std::string, T>& map, WriteValue writeValue) {
    OpalWordJsonObjectWriter object = writer.beginObject();
    try {
        for (const auto& entry : map) {
            writer.writeString(entry.first);
            writeValue(writer, entry.second);
            object.countMember();
        }
    } catch (...) {
        object.close();
        throw;
    }
    object.close();
}

}  // namespace r0main
}  // namespace opal
