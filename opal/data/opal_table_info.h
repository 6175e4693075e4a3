#pragma once
// The records of the table add-on: a table's and a column's description, the
// records read and written, failed cells, with their written forms.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "opal/core/opal_error_code.h"
#include "opal/core/opal_value.h"
#include "opal/core/opal_wordjson_reader.h"
#include "opal/core/opal_wordjson_writer.h"
#include "opal/services/opal_delegate.h"

namespace opal {
namespace r0main {

// Fields in the order held; written as "name", "description", "type",
// "bitWidth", "rwMode", "format", "formatShort", "formatLong" (the texts
// after "bitWidth" only when not empty).
struct TableColumnInfo {
    std::string name;
    std::string description;
    std::string format;
    std::string type;
    uint64_t bitWidth = 0;
    std::string formatShort;
    std::string formatLong;
    std::string rwMode;
};

// One record: its index and the values of some or all columns, by name.
struct TableRecord {
    uint64_t index = 0;
    std::map<std::string, OpalValue> row;
};

struct TableCellError {
    uint64_t index = 0;
    std::string name;
    OpalErrorCode errorCode = E_ok;
};

struct TableReadResult {
    std::vector<TableRecord> data;
    std::vector<TableCellError> error;
};

struct TableWriteResult {
    std::vector<TableCellError> error;
};

struct TableInfo;
// (table, index, count, result): the records index to index + count - 1.
using TableReadDelegate = OpalDelegate<const TableInfo&, uint64_t, uint64_t, TableReadResult&>;
// (table, records, result): failed cells go to result.
using TableWriteDelegate = OpalDelegate<const TableInfo&, const std::vector<TableRecord>&, TableWriteResult&>;

struct TableInfo {
    std::string name;
    std::string description;
    uint64_t tableId = 0;
    std::vector<TableColumnInfo> columns;
    uint64_t minIndex = 0;
    uint64_t maxIndex = ~uint64_t{0};
    std::string indexFormatHint;
    std::string formatShort;
    std::string formatLong;
    TableReadDelegate readDelegate;
    TableWriteDelegate writeDelegate;
};

// Every member but the format texts always; those when not empty.
void writeTableInfo(OpalWordJsonWriter& writer, const TableInfo& info);
void writeTableColumnInfo(OpalWordJsonWriter& writer, const TableColumnInfo& column);
// "data" always, "error" when a cell failed.
void writeTableReadResult(OpalWordJsonWriter& writer, const TableReadResult& result);
// "error" when a cell failed, else an Object without members.
void writeTableWriteResult(OpalWordJsonWriter& writer, const TableWriteResult& result);
// An Array of record Objects, each with "index" and "row" in any order (other
// members ignored; a column named twice keeps the later value). A missing
// member throws OpalErrorUnknownMember naming it.
void readTableRecords(OpalWordJsonReader& reader, std::vector<TableRecord>& records);

}  // namespace r0main
}  // namespace opal
