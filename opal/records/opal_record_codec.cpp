#include "opal/records/opal_record_codec.h"

namespace opal {
namespace r0main {

void checkRecordCount(uint64_t count, const RecordCountLimit& limit) {
    if (count > limit.maxCount)
        throw OpalErrorExceptionString(E_unsupported_argument_value, limit.message, std::string());
}

void RecordObjectWriter::addU64Array(const OpalPreEncodedKey& key, const std::vector<uint64_t>& words) {
    add(key, [&](OpalWordJsonWriter& writer) { writeU64Array(writer, words); });
}

RecordArrayWriter::RecordArrayWriter(OpalWordJsonWriter& writer)
    : writer_(writer), headerIndex_(writer.size()) {
    writer.append(wordjson::kPlaceholder);
    writer.append(0);
}

RecordArrayWriter::~RecordArrayWriter() {
    writer_[headerIndex_] = wordjson::kArrayHeader + (writer_.size() - headerIndex_);
}

void writeU64Array(OpalWordJsonWriter& writer, const std::vector<uint64_t>& words) {
    writer.append(wordjson::kU64ArrayHeader + words.size());
    writer.append(words.data(), words.size());
}

void writeStringArray(OpalWordJsonWriter& writer, const std::vector<std::string>& strings) {
    writeRecordArray(writer, strings,
                     [](OpalWordJsonWriter& w, const std::string& text) { w.writeString(text); });
}

}  // namespace r0main
}  // namespace opal
