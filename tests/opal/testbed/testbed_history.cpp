// The testbed's table "history": COUNT and pc of its last 16 iterations, the
// iteration of COUNT c at index c % 16. "count" cells can be written; "pc"
// cells are read-only and answer a cell error.
#include <string>
#include <vector>

#include "tests/opal/testbed/testbed_component.h"

namespace opal_testbed {

using namespace opal::r0main;

namespace {

OpalErrorCode readHistory(void* object, const TableInfo&, uint64_t index, uint64_t count,
                          TableReadResult& result) {
    const TestbedState& state = *static_cast<TestbedState*>(object);
    for (uint64_t i = index; i < index + count; ++i) {
        TableRecord& record = result.data.emplace_back();
        record.index = i;
        record.row["count"] = OpalValue::fromU64(state.historyCount[i]);
        record.row["pc"] = OpalValue::fromU64(state.historyPc[i]);
    }
    return E_ok;
}

// The code of a cell that cannot be written, or E_ok after writing it.
OpalErrorCode writeCell(TestbedState& state, uint64_t index, const std::string& column,
                        const OpalValue& value) {
    if (index >= TestbedState::kHistoryLength) return E_index_out_of_range;
    if (column == "pc") return E_invalid_rwMode;
    if (column != "count") return E_unsupported_argument_name;
    if (value.getType() != OpalValue::NumberU64) return E_argument_type_mismatch;
    state.historyCount[index] = value.getAsU64() & 0xFFFFFFFF;
    return E_ok;
}

OpalErrorCode writeHistory(void* object, const TableInfo&, const std::vector<TableRecord>& records,
                           TableWriteResult& result) {
    TestbedState& state = *static_cast<TestbedState*>(object);
    for (const TableRecord& record : records) {
        for (const auto& [column, value] : record.row) {
            const OpalErrorCode code = writeCell(state, record.index, column, value);
            if (code != E_ok) result.error.push_back({record.index, column, code});
        }
    }
    return E_ok;
}

}  // namespace

void TestbedComponent::describeHistory() {
    TableInfo& history = getBuilder(*instance_).getInstanceTable()->addTableInfo("history");
    history.description = "COUNT and pc of the last 16 iterations, at COUNT % 16.";
    history.maxIndex = TestbedState::kHistoryLength - 1;
    history.columns.push_back({"count", "COUNT after the iteration", "", "uint", 32, "", "", "rw"});
    history.columns.push_back({"pc", "pc after the iteration", "", "uint", 64, "", "", "r"});
    history.readDelegate.set(&state_, &readHistory);
    history.writeDelegate.set(&state_, &writeHistory);
}

}  // namespace opal_testbed
