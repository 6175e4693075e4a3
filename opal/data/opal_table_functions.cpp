// The table add-on's functions with their descriptions, in the order of
// registration.
#include "opal/data/opal_instance_table.h"

namespace opal {
namespace r0main {

// The bound of 3 is tied to the number of entries: a fourth does not compile, and one too few
// leaves an empty entry at the end. Each entry pairs the name with its method and one JSON text
// made of adjacent raw strings, which the compiler joins without adding anything. A piece must
// therefore carry its own commas and the space where a sentence runs on, and a parenthesis
// directly followed by a double quote ends it. In table_read, index 10 with count 5 means the
// records 10 to 14, so 14 must not exceed maxIndex.
const OpalAddonFunction<OpalInstanceTable> OpalInstanceTable::kFunctions[3] = {
    {"table_getList", &OpalInstanceTable::table_getList,
     R"({"description":"Gets the static meta information of all tables exposed by an instance. A table's id )"
     R"(is its position in the list.",)"
     R"("args":{"instId":{"type":"NumberU64","description":"Id of the instance."}},)"
     R"("errors":["E_unknown_instance_id"],)"
     R"("retval":{"type":"TableInfo[]","description":"The tables in the order of their ids."}})"},
    {"table_read", &OpalInstanceTable::table_read,
     R"({"description":"Reads data from a table in order to display it to the user. Reading has no side )"
     R"(effects where the component can avoid them.",)"
     R"("args":{)"
     R"("count":{"type":"NumberU64","optional":true,"description":"Number of records to read, starting at )"
     R"('index'. Default is 1. 'index'+'count'-1 must lie in the range minIndex to maxIndex."},)"
     R"("index":{"type":"NumberU64","description":"Index of the first record."},)"
     R"("instId":{"type":"NumberU64","description":"Id of the instance."},)"
     R"("tableId":{"type":"NumberU64","description":"Id of the table."}},)"
     R"("errors":["E_unknown_instance_id","E_unknown_table_id","E_index_out_of_range"],)"
     R"("retval":{"type":"TableReadResult","description":"The records read and the failed cells, if any. The )"
     R"(size of the array is always the same as 'count'."}})"},
    {"table_write", &OpalInstanceTable::table_write,
     R"({"description":"Writes individual fields in individual table records. Each record names its index )"
     R"(and the cells to write by column name.",)"
     R"("args":{)"
     R"("instId":{"type":"NumberU64","description":"Id of the instance."},)"
     R"("records":{"type":"TableRecord[]","description":"The records to write."},)"
     R"("tableId":{"type":"NumberU64","description":"Id of the table."}},)"
     R"("errors":["E_unknown_instance_id","E_unknown_table_id","E_index_out_of_range"],)"
     R"("retval":{"type":"TableWriteResult","description":"The failed cells, if any."}})"},
};

}  // namespace r0main
}  // namespace opal
