// The table add-on: its tables as the component describes them, and its
// three functions answered to a client.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opal/data/opal_instance_table.h"
#include "tests/opal/data/data_test_support.h"

namespace {

using namespace opal_data_test;

// Rows of a table by index: "count" is index * 10, "name" the index as text
// (inserted in descending name order); index 3's "count" cell fails. Writes
// are logged as "index:column=value".
struct TableModel {
    // The loop ends before index + count and relies on that sum not wrapping; the add-on refuses
    // such a request before it calls the delegate.
    OpalErrorCode read(const TableInfo& table, uint64_t index, uint64_t count, TableReadResult& result) {
        log.push_back("read " + table.name + " " + joined({index, count}));
        for (uint64_t i = index; i < index + count; ++i) {
            TableRecord& record = result.data.emplace_back();
            record.index = i;
            record.row["name"] = OpalValue::fromString(std::to_string(i));
            if (i == 3) {
                // The failed cell is left out of the row and named by index and column in the
                // error list, while the rest of the record stays. The call still returns E_ok, so
                // the client gets both.
                result.error.push_back({i, "count", E_not_implemented});
            } else {
                record.row["count"] = OpalValue::fromU64(i * 10);
            }
        }
        return E_ok;
    }

    // Each cell is logged before it is judged, so a refused "name" cell shows in the log as well
    // as in the error list.
    OpalErrorCode write(const TableInfo&, const std::vector<TableRecord>& records, TableWriteResult& result) {
        for (const TableRecord& record : records) {
            for (const auto& [column, value] : record.row) {
                log.push_back(std::to_string(record.index) + ":" + column + "=" + value.toJsonText(0));
                if (column == "name")
                    result.error.push_back({record.index, column, E_unsupported_argument_value});
            }
        }
        return E_ok;
    }

    std::vector<std::string> log;
};

// Table 0 "t" over indexes 0 to 9 with two columns, served by the model;
// table 1 "bare" with every default.
struct TableFixture : AddonFixture {
    TableFixture() {
        // This reference is last used before "bare" is added, so the setup does not depend on it
        // staying valid when the tables grow.
        TableInfo& table = tables.addTableInfo("t");
        table.description = "A table";
        table.maxIndex = 9;
        table.indexFormatHint = "hex";
        // The values are name, description, format, type, bitWidth, formatShort, formatLong and
        // rwMode. In the listing, empty formats and an empty rwMode are left out, but an empty
        // description and a bitWidth of 0 are written.
        table.columns.push_back({"count", "Counted", "%u", "uint", 32, "", "", "rw"});
        table.columns.push_back({"name", "", "", "string", 0, "s", "long", ""});
        // The delegates keep the model's address, which is why they are bound in the constructor's
        // body, after both members exist.
        table.readDelegate.bind<&TableModel::read>(&model);
        table.writeDelegate.bind<&TableModel::write>(&model);
        tables.addTableInfo("bare");
    }

    OpalInstanceTable tables{&target};
    TableModel model;
};

TEST(TableAddon, ListsTablesWithTheirMembersInWrittenOrder) {
    TableFixture fixture;
    EXPECT_EQ(
        fixture.call("table_getList").text,
        R"([{"name":"t","description":"A table","tableId":0,"columns":[)"
        R"({"name":"count","description":"Counted","type":"uint","bitWidth":32,"rwMode":"rw","format":"%u"},)"
        R"({"name":"name","description":"","type":"string","bitWidth":0,"formatShort":"s","formatLong":"long"}],)"
        R"("minIndex":0,"maxIndex":9,"indexFormatHint":"hex"},)"
        R"({"name":"bare","description":"","tableId":1,"columns":[],"minIndex":0,)"
        R"("maxIndex":18446744073709551615}])");
    AddonFixture empty;
    OpalInstanceTable none(&empty.target);
    EXPECT_EQ(empty.call("table_getList").text, "[]");
    EXPECT_EQ(empty.call("table_read", "{tableId:0,index:0}").text, "E_unknown_table_id: Unknown table id.");
}

TEST(TableAddon, ReadsCheckTheRangeBeforeTheDelegate) {
    struct ReadCase {
        const char* params;
        const char* answer;
        const char* calls;
    };
    // A count left out means 1. Against maxIndex 9, index 0 with count 10 ends exactly at 9 and
    // passes, while index 5 with count 6 would end at 10. On "bare", whose maxIndex is 2^64 - 1,
    // the last index plus 1 wraps to 0 and is refused as an overflow. A count of 65536 passes the
    // checks and gets as far as the default delegate's E_not_implemented.
    const ReadCase cases[] = {
        {"{tableId:0,index:2}", R"({"data":[{"index":2,"row":{"count":20,"name":"2"}}]})", "read t 0x2,0x1"},
        // null: a success, whose records the model's log shows.
        {"{tableId:0,index:0,count:10}", nullptr, "read t 0x0,0xa"},
        {"{tableId:0,index:3,count:1}",
         R"({"data":[{"index":3,"row":{"name":"3"}}],)"
         R"("error":[{"index":3,"name":"count","errorCode":57659}]})",
         "read t 0x3,0x1"},
        // No record asked for: no range test.
        {"{tableId:0,index:100,count:0}", R"({"data":[]})", ""},
        {"{tableId:0,index:5,count:6}", "E_index_out_of_range: Index plus count is larger than maxIndex.",
         ""},
        {"{tableId:1,index:0xFFFFFFFFFFFFFFFF,count:1}",
         "E_index_out_of_range: Index plus count is overflowed.", ""},
        {"{tableId:1,index:0,count:65537}", "E_index_out_of_range: count must not exceed 65536", ""},
        {"{tableId:1,index:0,count:65536}", "E_not_implemented: Cannot read table", ""},
        {"{tableId:2,index:0}", "E_unknown_table_id: Unknown table id.", ""},
        {"{tableId:0}", R"(E_missing_mandatory_argument: Missing mandatory argument. {"name":"index"})", ""},
    };
    for (const ReadCase& c : cases) {
        TableFixture fixture;
        const Answer answer = fixture.call("table_read", c.params);
        if (c.answer) {
            EXPECT_EQ(answer.text, c.answer) << c.params;
        } else {
            EXPECT_EQ(answer.code, E_ok) << answer.text;
        }
        // The lines are joined without a separator, which is enough because a case expects one
        // call at most.
        std::string calls;
        for (const std::string& line : fixture.model.log) calls += line;
        EXPECT_EQ(calls, c.calls) << c.params;
    }
}

TEST(TableAddon, TableMinimumRefusesLowerIndexes) {
    TableFixture fixture;
    // The third table gets id 2, after the fixture's 0 and 1. Its minimum is set after it was
    // added and still counts, since the request is checked against the table as it stands then.
    fixture.tables.addTableInfo("high").minIndex = 4;
    EXPECT_EQ(fixture.call("table_read", "{tableId:2,index:3}").text,
              "E_index_out_of_range: Index is smaller than minIndex.");
}

TEST(TableAddon, WritesHandTheRecordsToTheDelegateInTheirOrder) {
    struct WriteCase {
        const char* params;
        const char* answer;
        std::vector<std::string> writes;
    };
    // In the first case the repeated key count keeps its last value, 2, the unknown member other
    // is ignored, and index may follow row. Record 4 is written before record 1, so the records
    // are not sorted. An empty list is a success, and the unknown table 7 is reported before the
    // missing records.
    const WriteCase cases[] = {
        {"{tableId:0,records:[{row:{count:1,count:2},index:4},{index:1,row:{name:'x'},other:0}]}",
         R"({"error":[{"index":1,"name":"name","errorCode":57618}]})",
         {"4:count=2", "1:name=\"x\""}},
        {"{tableId:0,records:[]}", "{}", {}},
        {"{tableId:1,records:[{index:0,row:{}}]}", "E_not_implemented: Cannot write table", {}},
        {"{tableId:0,records:[{index:0}]}",
         R"(E_missing_mandatory_argument: Missing mandatory argument. {"name":"row"})",
         {}},
        {"{tableId:0,records:{}}", R"(E_argument_type_mismatch: Expected array. {"name":"records"})", {}},
        {"{tableId:7}", "E_unknown_table_id: Unknown table id.", {}},
    };
    for (const WriteCase& c : cases) {
        TableFixture fixture;
        EXPECT_EQ(fixture.call("table_write", c.params).text, c.answer) << c.params;
        // The whole vectors are compared, so a missing, extra or reordered cell write fails, and
        // refused requests must leave the log empty.
        EXPECT_EQ(fixture.model.log, c.writes) << c.params;
    }
}

}  // namespace
