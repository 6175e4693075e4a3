// The table add-on's tables and its three functions.
#include "opal/data/opal_instance_table.h"

#include "opal/data/opal_data_keys.h"
#include "opal/records/opal_record_codec.h"

namespace opal {
namespace r0main {

using namespace datakeys;

namespace {

// Why count records from index do not fit the table, or null when they do.
const char* rangeRefusal(const TableInfo& table, uint64_t index, uint64_t count) {
    // The order of the checks matters, and count must be at least 1: with index 0 and count 0, the
    // last index computed below would wrap to the largest 64-bit value. table_read answers a zero
    // count before it gets here.
    if (index < table.minIndex) return "Index is smaller than minIndex.";
    // Keeps the sum in the next check from wrapping: index 2^64 - 5 with count 10 would give 5,
    // and a last index of 4 would pass as small.
    if (index > ~uint64_t{0} - count) return "Index plus count is overflowed.";
    // maxIndex is inclusive: with maxIndex 99, index 90 and count 10 end at 99 and fit, while
    // count 11 ends at 100 and is refused.
    if (index + count - 1 > table.maxIndex) return "Index plus count is larger than maxIndex.";
    if (count > OpalInstanceTable::kMaxReadCount) return "count must not exceed 65536";
    return nullptr;
}

}  // namespace

OpalInstanceTable::OpalInstanceTable(OpalInstance* instance) {
    if (instance) attach(instance);
}

void OpalInstanceTable::attach(OpalInstance* instance) {
    instance_ = instance;
    registerAddonFunctions(*instance, this, kFunctions, "OpalInstanceTable");
}

TableInfo& OpalInstanceTable::addTableInfo(const std::string& name) {
    TableInfo& table = tables_.emplace_back();
    table.name = name;
    // findTable uses the id as an index into tables_, so it must stay equal to the position.
    table.tableId = tables_.size() - 1;
    table.readDelegate = newTableReadDelegate_;
    table.writeDelegate = newTableWriteDelegate_;
    return table;
}

const TableInfo* OpalInstanceTable::findTable(OpalReceivedRequest& request) {
    uint64_t tableId = 0;
    request.getMandatoryArgU64(kTableId, tableId);
    // Ids run from 0 without gaps, so this one comparison decides whether the table exists. After
    // a null return the request is already answered, and the caller must return without answering
    // again.
    if (tableId < tables_.size()) return &tables_[tableId];
    answerError(*instance_, request, E_unknown_table_id, "Unknown table id.");
    return nullptr;
}

void OpalInstanceTable::table_getList(OpalReceivedRequest& request) {
    answerResult(*instance_, request,
                 [&](OpalWordJsonWriter& out) { writeRecordArray(out, tables_, writeTableInfo); });
}

void OpalInstanceTable::table_read(OpalReceivedRequest& request) {
    const TableInfo* table = findTable(request);
    if (!table) return;
    uint64_t index = 0;
    // Stays 1 when the request leaves count out, so a bare index reads one record.
    uint64_t count = 1;
    request.getMandatoryArgU64(kIndex, index);
    request.getArgU64(kCount, count);
    TableReadResult result;
    OpalErrorCode code = E_ok;
    // No record asked for: an empty answer, whatever the index.
    if (count != 0) {
        if (const char* refusal = rangeRefusal(*table, index, count)) {
            answerError(*instance_, request, E_index_out_of_range, refusal);
            return;
        }
        // The delegate sees a range that lies inside the table and holds from 1 to kMaxReadCount
        // records.
        code = table->readDelegate(*table, index, count, result);
    }
    answerDelegateResult(*instance_, request, code, "Cannot read table",
                         [&](OpalWordJsonWriter& out) { writeTableReadResult(out, result); });
}

void OpalInstanceTable::table_write(OpalReceivedRequest& request) {
    const TableInfo* table = findTable(request);
    if (!table) return;
    std::vector<TableRecord> records;
    request.getMandatoryArgWith(kRecords, records, readTableRecords);
    TableWriteResult result;
    // An empty list succeeds without a call to the delegate, and the answer is written from the
    // untouched result.
    const OpalErrorCode code = records.empty() ? E_ok : table->writeDelegate(*table, records, result);
    answerDelegateResult(*instance_, request, code, "Cannot write table",
                         [&](OpalWordJsonWriter& out) { writeTableWriteResult(out, result); });
}

}  // namespace r0main
}  // namespace opal
