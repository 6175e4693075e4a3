#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_wordjson.h"
#include "opal/core/opal_wordjson_reader.h"

namespace opal {
namespace r0main {

using namespace wordjson;

namespace {
[[noreturn]] void throwEncoding(const char* text) { throw OpalErrorWordJsonEncodingError(text); }
}  // namespace

OpalWordJsonScope::OpalWordJsonScope(OpalWordJsonReader& parent, const uint64_t* end)
    : parent_(&parent), end_(end), outerEnd_(parent.end_) {
  parent.end_ = end;
}

OpalWordJsonScope::OpalWordJsonScope(OpalWordJsonScope&& other) noexcept
    : parent_(other.parent_), end_(other.end_), outerEnd_(other.outerEnd_) {
  other.parent_ = nullptr;
}

OpalWordJsonScope::~OpalWordJsonScope() {
  if (!parent_) return;
  parent_->pos_ = end_;
  parent_->end_ = outerEnd_;
}

void OpalWordJsonReader::checkContainer(uint64_t total, const char* exceedsText, const char* malformedText) const {
  if (remaining() < 2) throwEncoding("Out of data.");
  if (total > remaining()) throwEncoding(exceedsText);
  if (total < 2) throwEncoding(malformedText);
}

OpalWordJsonObjectReader OpalWordJsonReader::beginObject() {
  const uint64_t h = header();
  if (topNibble(h) != 0xB) throw OpalErrorTypeMismatch("Expected object.");
  const uint64_t total = h & kLow60;
  checkContainer(total, "Object length exceeds data length.", "Malformatted object.");
  return OpalWordJsonObjectReader(*this, pos_, total);
}

OpalWordJsonArrayReader OpalWordJsonReader::beginArray() {
  const uint64_t h = header();
  if (topNibble(h) != 0xA) throw OpalErrorTypeMismatch("Expected array.");
  const uint64_t total = h & kLow60;
  checkContainer(total, "Array length exceeds data length.", "Malformatted array.");
  // Every element takes at least one word: a larger count is a lie that
  // would size allocations and lead element reads past the array.
  if (pos_[1] > total - 2) throwEncoding("Malformatted array.");
  return OpalWordJsonArrayReader(*this, pos_, total);
}

OpalWordJsonRequestReader OpalWordJsonReader::beginRequest() {
  if (remaining() < 4) throwEncoding("Out of data.");
  const uint64_t h = *pos_;
  if (topByte(h) != 0xE0 && topByte(h) != 0xE1) throw OpalErrorTypeMismatch("Expected request.");
  if (((h >> 48) & 0xFF) != 0x20) throwEncoding("Unrecognised JSON-RPC version");
  const uint64_t total = h & kLow48;
  if (total > remaining()) throwEncoding("Request length exceeds data length.");
  if (total < 4) throwEncoding("Malformatted request.");
  return OpalWordJsonRequestReader(*this, pos_, total);
}

OpalWordJsonResponseReader OpalWordJsonReader::beginResponse() {
  if (remaining() < 5) throwEncoding("Out of data.");
  const uint64_t h = *pos_;
  if (topByte(h) != 0xE2) throw OpalErrorTypeMismatch("Expected response.");
  if (((h >> 48) & 0xFF) != 0x20) throwEncoding("Unrecognised JSON-RPC version");
  const uint64_t total = h & kLow48;
  if (total > remaining()) throwEncoding("Response length exceeds data length.");
  if (total <= 4) throwEncoding("Malformatted response.");
  return OpalWordJsonResponseReader(*this, pos_, total);
}

OpalWordJsonObjectReader::OpalWordJsonObjectReader(OpalWordJsonReader& parent, const uint64_t* header,
                                                   uint64_t total)
    : scope_(parent, header + total), count_(header[1]), first_(header + 2) {
  parent.setPosition(first_);
}

OpalWordJsonArrayReader::OpalWordJsonArrayReader(OpalWordJsonReader& parent, const uint64_t* header,
                                                 uint64_t total)
    : scope_(parent, header + total), count_(header[1]) {
  parent.setPosition(header + 2);
}

namespace {
std::string readMethodName(OpalWordJsonReader& parent, const uint64_t* header) {
  parent.setPosition(header + 3);
  std::string name;
  parent.readString(name);
  return name;
}
}  // namespace

OpalWordJsonRequestReader::OpalWordJsonRequestReader(OpalWordJsonReader& parent, const uint64_t* header,
                                                     uint64_t total)
    : scope_(parent, header + total),
      idPosition_(header + 1),
      notification_(topByte(*header) == 0xE1),
      methodName_(readMethodName(parent, header)),
      params_(parent.beginObject()) {}

OpalWordJsonResponseReader::OpalWordJsonResponseReader(OpalWordJsonReader& parent, const uint64_t* header,
                                                       uint64_t total)
    : scope_(parent, header + total), idPosition_(header + 1) {
  parent.setPosition(idPosition_);
}

namespace {

// Whether the words at p hold the key; words past end never match.
bool holdsKey(const uint64_t* p, const uint64_t* end, const OpalPreEncodedKey& key) {
  const uint32_t n = key.wordCount();
  if (static_cast<size_t>(end - p) < n) return false;
  for (uint32_t i = 0; i < n; ++i) {
    if (p[i] != key.word(i)) return false;
  }
  return true;
}

}  // namespace

bool OpalWordJsonObjectReader::findMember(const OpalPreEncodedKey& key) {
  OpalWordJsonReader& reader = scope_.parent();
  const uint64_t* const end = scope_.end();
  const uint64_t firstWord = key.word(0);
  // Skips one name or value; the object's end bounds every skip.
  auto skip = [&](const uint64_t* p) {
    if (p == end) {
      reader.setPosition(end);
      throwEncoding("Out of data.");
    }
    const uint64_t size = getSkippableValueSize(*p);
    if (size > static_cast<uint64_t>(end - p)) {
      reader.setPosition(end);
      throwEncoding("Out of data.");
    }
    return p + size;
  };
  const uint64_t* p = first_;
  while (p != end) {
    if (*p == firstWord && holdsKey(p, end, key)) {
      reader.setPosition(p + key.wordCount());
      return true;
    }
    p = skip(skip(p));
  }
  reader.setPosition(end);
  return false;
}

template <class T, class Read>
void OpalWordJsonObjectReader::getMandatory(const OpalPreEncodedKey& key, T& out, Read read) {
  if (!findMember(key)) throw OpalErrorUnknownMember(key);
  try {
    read(scope_.parent(), out);
  } catch (OpalErrorTypeMismatch& mismatch) {
    mismatch.setMemberKeyContext(key);
    throw;
  }
}

template <class T, class Read>
void OpalWordJsonObjectReader::getOptional(const OpalPreEncodedKey& key, T& out, bool& present,
                                           const T& defaultValue, Read read) {
  present = findMember(key);
  if (!present) {
    out = defaultValue;
    return;
  }
  try {
    read(scope_.parent(), out);
  } catch (OpalErrorTypeMismatch& mismatch) {
    mismatch.setMemberKeyContext(key);
    throw;
  }
}

namespace {
const auto kReadU64 = [](OpalWordJsonReader& r, uint64_t& out) { r.readU64(out); };
const auto kReadBool = [](OpalWordJsonReader& r, bool& out) { r.readBool(out); };
const auto kReadString = [](OpalWordJsonReader& r, std::string& out) { r.readString(out); };
const auto kReadU64Array = [](OpalWordJsonReader& r, std::vector<uint64_t>& out) { r.readU64Array(out); };
const auto kReadMap = [](OpalWordJsonReader& r, std::map<std::string, OpalValue>& out) { r.readObjectToMap(out); };
const auto kReadS64 = [](OpalWordJsonReader& r, int64_t& out) { r.readS64(out); };
const auto kReadValue = [](OpalWordJsonReader& r, OpalValue& out) { r.readValue(out); };
}  // namespace

void OpalWordJsonObjectReader::getMandatoryU64(const OpalPreEncodedKey& key, uint64_t& out) {
  getMandatory(key, out, kReadU64);
}
void OpalWordJsonObjectReader::getMandatoryString(const OpalPreEncodedKey& key, std::string& out) {
  getMandatory(key, out, kReadString);
}
void OpalWordJsonObjectReader::getMandatoryU64Array(const OpalPreEncodedKey& key, std::vector<uint64_t>& out) {
  getMandatory(key, out, kReadU64Array);
}
void OpalWordJsonObjectReader::getMandatoryMap(const OpalPreEncodedKey& key, std::map<std::string, OpalValue>& out) {
  getMandatory(key, out, kReadMap);
}
void OpalWordJsonObjectReader::getMandatoryS64(const OpalPreEncodedKey& key, int64_t& out) {
  getMandatory(key, out, kReadS64);
}
bool OpalWordJsonObjectReader::getOptionalValue(const OpalPreEncodedKey& key, OpalValue& out) {
  bool present = false;
  getOptional(key, out, present, out, kReadValue);
  return present;
}

void OpalWordJsonObjectReader::getOptionalU64(const OpalPreEncodedKey& key, uint64_t& out, bool& present,
                                              uint64_t defaultValue) {
  getOptional(key, out, present, defaultValue, kReadU64);
}
void OpalWordJsonObjectReader::getOptionalBool(const OpalPreEncodedKey& key, bool& out, bool& present,
                                               bool defaultValue) {
  getOptional(key, out, present, defaultValue, kReadBool);
}
void OpalWordJsonObjectReader::getOptionalString(const OpalPreEncodedKey& key, std::string& out, bool& present,
                                                 const std::string& defaultValue) {
  getOptional(key, out, present, defaultValue, kReadString);
}
void OpalWordJsonObjectReader::getOptionalU64Array(const OpalPreEncodedKey& key, std::vector<uint64_t>& out,
                                                   bool& present, const std::vector<uint64_t>& defaultValue) {
  getOptional(key, out, present, defaultValue, kReadU64Array);
}
void OpalWordJsonObjectReader::getOptionalMap(const OpalPreEncodedKey& key, std::map<std::string, OpalValue>& out,
                                              bool& present, const std::map<std::string, OpalValue>& defaultValue) {
  getOptional(key, out, present, defaultValue, kReadMap);
}

}  // namespace r0main
}  // namespace opal
