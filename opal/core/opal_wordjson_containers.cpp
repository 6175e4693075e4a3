/*
 * Opens arrays and responses inside a WordJSON word sequence and reads the members of objects by
 * key. Opening checks the header against the remaining data, then builds a nested reader whose
 * scope holds the parent reader and the container's end, and moves the parent to the first inner
 * word. Nested readers decode through that shared parent position, so reads have to follow one
 * another in order. The typed object getters go through getMandatory or getOptional, which find
 * the member, and then readMember, which decodes it.
 */
#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_wordjson.h"
#include "opal/core/opal_wordjson_reader.h"

namespace opal {
namespace r0main {

using namespace wordjson;

OpalWordJsonArrayReader OpalWordJsonReader::beginArray() {
    const uint64_t h = header();
    if (topNibble(h) != 0xA) throwTypeMismatch("Expected array.");
    // Bits 56 to 59 stay in the total, unlike in getWordJsonValueSize: a header starting 0xA1
    // claims at least 2^56 words instead of passing as a short array.
    const uint64_t total = h & kLow60;
    // Has to precede the count check, whose unsigned total - 2 would wrap for a total below 2.
    // With a total of 5, header and count take two words, leaving room for at most 3 elements.
    checkContainer(total, "Array length exceeds data length.", "Malformatted array.");
    // Every element takes at least one word: a larger count is a lie that
    // would size allocations and lead element reads past the array.
    if (pos_[1] > total - 2) throwEncodingError("Malformatted array.");
    return OpalWordJsonArrayReader(*this, pos_, total);
}

OpalWordJsonResponseReader OpalWordJsonReader::beginResponse() {
    // Five words is the least a response can have, and checking this first makes reading the
    // header safe. A header 0xE220000000000007 then passes as a response of 7 words if that many
    // remain.
    if (remaining() < 5) throwEncodingError("Out of data.");
    const uint64_t h = *pos_;
    if (topByte(h) != 0xE2) throwTypeMismatch("Expected response.");
    if (((h >> 48) & 0xFF) != 0x20) throwEncodingError("Unrecognised JSON-RPC version");
    const uint64_t total = h & kLow48;
    if (total > remaining()) throwEncodingError("Response length exceeds data length.");
    if (total <= 4) throwEncodingError("Malformatted response.");
    return OpalWordJsonResponseReader(*this, pos_, total);
}

// Expects a total already checked by beginArray, since header[1] is read and the end computed
// without a further test.
OpalWordJsonArrayReader::OpalWordJsonArrayReader(OpalWordJsonReader& parent, const uint64_t* header,
                                                 uint64_t total)
    : scope_(parent, header + total), count_(header[1]) {
    parent.setPosition(header + 2);
}

OpalWordJsonResponseReader::OpalWordJsonResponseReader(OpalWordJsonReader& parent, const uint64_t* header,
                                                       uint64_t total)
    : scope_(parent, header + total), idPosition_(header + 1) {
    parent.setPosition(idPosition_);
}

// Compares from the second word on, so the caller must have matched the first. The length test
// keeps a long key from being compared past the object's end.
bool OpalWordJsonObjectReader::holdsKeyTail(const uint64_t* p, const OpalPreEncodedKey& key) const {
    const uint32_t n = key.wordCount();
    if (static_cast<size_t>(scope_.end() - p) < n) return false;
    for (uint32_t i = 1; i < n; ++i) {
        if (p[i] != key.word(i)) return false;
    }
    return true;
}

// Steps over a name and its value; p must be before the end, as *p is read at once. Sizes are
// compared with the words left before p moves, so a huge size never forms a pointer outside the
// data. With 2 words left, a one-word name passes but a two-word value throws.
const uint64_t* OpalWordJsonObjectReader::skipMember(const uint64_t* p) const {
    const uint64_t* const end = scope_.end();
    const uint64_t nameSize = isOneWordString(*p) ? 1 : getSkippableValueSize(*p);
    if (nameSize >= static_cast<uint64_t>(end - p)) throwCutShort();  // no word left for the value
    p += nameSize;
    const uint64_t valueSize = getSkippableValueSize(*p);
    if (valueSize > static_cast<uint64_t>(end - p)) throwCutShort();
    return p + valueSize;
}

void OpalWordJsonObjectReader::throwCutShort() const {
    // Leaves the parent at the object's end, not inside the broken member, when the error reaches
    // the caller.
    scope_.parent().setPosition(scope_.end());
    throw OpalErrorWordJsonEncodingError("Out of data.");
}

void OpalWordJsonObjectReader::throwUnknownMember(const OpalPreEncodedKey& key) {
    throw OpalErrorUnknownMember(key);
}

template <class T, class Read>
void OpalWordJsonObjectReader::readMember(const OpalPreEncodedKey& key, T& out, Read read) {
    try {
        read(scope_.parent(), out);
    } catch (OpalErrorTypeMismatch& mismatch) {
        // Changes the exception in flight, so the rethrow carries the key and keeps its type.
        // Encoding errors pass through without a key.
        mismatch.setMemberKeyContext(key);
        throw;
    }
}

template <class T, class Read>
void OpalWordJsonObjectReader::getMandatory(const OpalPreEncodedKey& key, T& out, Read read) {
    if (!findMember(key)) throwUnknownMember(key);
    readMember(key, out, read);
}

template <class T, class Read>
void OpalWordJsonObjectReader::getOptional(const OpalPreEncodedKey& key, T& out, bool& present,
                                           const T& defaultValue, Read read) {
    // The default stands in for a missing member, not for a wrong one: a member of another type
    // still throws, with present already true.
    present = findMember(key);
    if (present) {
        readMember(key, out, read);
    } else {
        out = defaultValue;
    }
}

namespace {
const auto kReadU64 = [](OpalWordJsonReader& r, uint64_t& out) { r.readU64(out); };
const auto kReadBool = [](OpalWordJsonReader& r, bool& out) { r.readBool(out); };
const auto kReadString = [](OpalWordJsonReader& r, std::string& out) { r.readString(out); };
const auto kReadU64Array = [](OpalWordJsonReader& r, std::vector<uint64_t>& out) { r.readU64Array(out); };
const auto kReadMap = [](OpalWordJsonReader& r, std::map<std::string, OpalValue>& out) {
    r.readObjectToMap(out);
};
const auto kReadS64 = [](OpalWordJsonReader& r, int64_t& out) { r.readS64(out); };
const auto kReadValue = [](OpalWordJsonReader& r, OpalValue& out) { r.readValue(out); };
}  // namespace

// Does no search, unlike the getters below: the parent must already stand at this member's value.
void OpalWordJsonObjectReader::readMandatoryU64(const OpalPreEncodedKey& key, uint64_t& out) {
    readMember(key, out, kReadU64);
}
void OpalWordJsonObjectReader::getMandatoryString(const OpalPreEncodedKey& key, std::string& out) {
    getMandatory(key, out, kReadString);
}
void OpalWordJsonObjectReader::getMandatoryU64Array(const OpalPreEncodedKey& key,
                                                    std::vector<uint64_t>& out) {
    getMandatory(key, out, kReadU64Array);
}
void OpalWordJsonObjectReader::getMandatoryMap(const OpalPreEncodedKey& key,
                                               std::map<std::string, OpalValue>& out) {
    getMandatory(key, out, kReadMap);
}
void OpalWordJsonObjectReader::getMandatoryS64(const OpalPreEncodedKey& key, int64_t& out) {
    getMandatory(key, out, kReadS64);
}
bool OpalWordJsonObjectReader::getOptionalValue(const OpalPreEncodedKey& key, OpalValue& out) {
    bool present = false;
    // Passing out as its own default leaves it unchanged when the member is missing.
    getOptional(key, out, present, out, kReadValue);
    return present;
}

// With a default of 0, a missing member and a stored 0 both give 0; present tells them apart.
void OpalWordJsonObjectReader::getOptionalU64(const OpalPreEncodedKey& key, uint64_t& out, bool& present,
                                              uint64_t defaultValue) {
    getOptional(key, out, present, defaultValue, kReadU64);
}
void OpalWordJsonObjectReader::getOptionalBool(const OpalPreEncodedKey& key, bool& out, bool& present,
                                               bool defaultValue) {
    getOptional(key, out, present, defaultValue, kReadBool);
}
void OpalWordJsonObjectReader::getOptionalString(const OpalPreEncodedKey& key, std::string& out,
                                                 bool& present, const std::string& defaultValue) {
    getOptional(key, out, present, defaultValue, kReadString);
}
void OpalWordJsonObjectReader::getOptionalU64Array(const OpalPreEncodedKey& key, std::vector<uint64_t>& out,
                                                   bool& present, const std::vector<uint64_t>& defaultValue) {
    getOptional(key, out, present, defaultValue, kReadU64Array);
}
void OpalWordJsonObjectReader::getOptionalMap(const OpalPreEncodedKey& key,
                                              std::map<std::string, OpalValue>& out, bool& present,
                                              const std::map<std::string, OpalValue>& defaultValue) {
    getOptional(key, out, present, defaultValue, kReadMap);
}

}  // namespace r0main
}  // namespace opal
