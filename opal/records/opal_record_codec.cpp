/*
 * Holds the non-template parts of the record helpers: the count check, the opening and closing of
 * an Array, and the string list built on it.
 */
#include "opal/records/opal_record_codec.h"

namespace opal {
namespace r0main {

void checkRecordCount(uint64_t count, const RecordCountLimit& limit) {
    if (count > limit.maxCount)
        throw OpalErrorExceptionString(E_unsupported_argument_value, limit.message, std::string());
}

RecordArrayWriter::RecordArrayWriter(OpalWordJsonWriter& writer)
    : writer_(writer), headerIndex_(writer.size()) {
    // Reserves two words from headerIndex_ on: the header, whose length is unknown until the
    // elements are written, and the count that countElement raises.
    writer.append(wordjson::kPlaceholder);
    writer.append(0);
}

RecordArrayWriter::~RecordArrayWriter() {
    // The length includes the header and count words: an Array begun at index 10 with 3 words of
    // elements ends at size 15, which gives 5.
    writer_[headerIndex_] = wordjson::kArrayHeader + (writer_.size() - headerIndex_);
}

void writeStringArray(OpalWordJsonWriter& writer, const std::vector<std::string>& strings) {
    writeRecordArray(writer, strings,
                     [](OpalWordJsonWriter& w, const std::string& text) { w.writeString(text); });
}

}  // namespace r0main
}  // namespace opal
