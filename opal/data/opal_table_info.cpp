/*
 * Turns the table add-on's records into word JSON and reads the records to be written back out of
 * it. Each writer opens one object and adds the members in a fixed order, handing nested arrays to
 * writeRecordArray with a function for one element. Optional texts and the list of failed cells go
 * through two helpers that leave the member out when there is nothing to say. Nothing is kept
 * between calls.
 */
#include "opal/data/opal_table_info.h"

#include "opal/data/opal_data_keys.h"
#include "opal/records/opal_record_codec.h"

namespace opal {
namespace r0main {

using namespace datakeys;

namespace {

// Leaves out the key as well as the value, so a reader cannot tell a text that was never set from
// one set to empty.
void addIfNotEmpty(RecordObjectWriter& object, const OpalPreEncodedKey& key, const std::string& text) {
    if (!text.empty()) object.addString(key, text);
}

// Shared by the read and write results, so failed cells look the same in both. Without errors no
// key is written, and the presence of the member alone tells that a cell failed.
void writeCellErrors(RecordObjectWriter& object, const std::vector<TableCellError>& errors) {
    if (errors.empty()) return;
    object.add(kError, [&](OpalWordJsonWriter& w) {
        writeRecordArray(w, errors, [](OpalWordJsonWriter& out, const TableCellError& cell) {
            RecordObjectWriter fields(out);
            fields.addU64(kIndex, cell.index);
            fields.addString(kName, cell.name);
            fields.add(kErrorCode, [&](OpalWordJsonWriter& code) { code.writeS64(cell.errorCode); });
        });
    });
}

}  // namespace

void writeTableColumnInfo(OpalWordJsonWriter& writer, const TableColumnInfo& column) {
    RecordObjectWriter object(writer);
    object.addString(kName, column.name);
    object.addString(kDescription, column.description);
    object.addString(kType, column.type);
    object.addU64(kBitWidth, column.bitWidth);
    addIfNotEmpty(object, kRwMode, column.rwMode);
    addIfNotEmpty(object, kFormat, column.format);
    addIfNotEmpty(object, kFormatShort, column.formatShort);
    addIfNotEmpty(object, kFormatLong, column.formatLong);
}

// The two delegates of the table are not written, so the output does not show whether a table can
// be read or written.
void writeTableInfo(OpalWordJsonWriter& writer, const TableInfo& info) {
    RecordObjectWriter object(writer);
    object.addString(kName, info.name);
    object.addString(kDescription, info.description);
    object.addU64(kTableId, info.tableId);
    object.add(kColumns,
               [&](OpalWordJsonWriter& w) { writeRecordArray(w, info.columns, writeTableColumnInfo); });
    object.addU64(kMinIndex, info.minIndex);
    object.addU64(kMaxIndex, info.maxIndex);
    addIfNotEmpty(object, kIndexFormatHint, info.indexFormatHint);
    addIfNotEmpty(object, kFormatShort, info.formatShort);
    addIfNotEmpty(object, kFormatLong, info.formatLong);
}

void writeTableReadResult(OpalWordJsonWriter& writer, const TableReadResult& result) {
    RecordObjectWriter object(writer);
    object.add(kData, [&](OpalWordJsonWriter& w) {
        writeRecordArray(w, result.data, [](OpalWordJsonWriter& out, const TableRecord& record) {
            RecordObjectWriter fields(out);
            fields.addU64(kIndex, record.index);
            // The row is a map sorted by column name, so its cells do not follow the order of the
            // table's columns.
            fields.add(kRow, [&](OpalWordJsonWriter& row) { row.writeObject(record.row); });
        });
    });
    writeCellErrors(object, result.error);
}

void writeTableWriteResult(OpalWordJsonWriter& writer, const TableWriteResult& result) {
    RecordObjectWriter object(writer);
    writeCellErrors(object, result.error);
}

// Checks only the form: neither the index range nor the column names are compared with a table
// here, so the caller has to do that. With both members missing, "index" is the one reported.
void readTableRecords(OpalWordJsonReader& reader, std::vector<TableRecord>& records) {
    readRecordArray(reader, records, [](OpalWordJsonReader& r, TableRecord& record) {
        OpalWordJsonObjectReader object = r.beginObject();
        object.getMandatoryU64(kIndex, record.index);
        object.getMandatoryMap(kRow, record.row);
    });
}

}  // namespace r0main
}  // namespace opal
