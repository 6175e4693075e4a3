/*
 * Applies a table of parameter overrides, keyed by path, to published records, property texts and
 * debug-interface values. Filters built from the same row array share one table through
 * sharedTable(), which is guarded by a mutex; after construction a filter only reads it, so the
 * member functions take no lock. Most of them look up one entry by key with find(), while
 * clampParameterValue() has only an id and scans the whole table.
 */
#include "framework/generated/parameter_filter.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "debug/core/text_field.h"

namespace {

// Lowers `value` to the entry's maximum, then raises it to its minimum; an
// empty range (maximum below minimum) leaves it as it is.
int64_t clampToEntryRange(int64_t value, const loom::ParameterRow& entry) {
    if (entry.maxValue < entry.minValue) return value;
    if (value > entry.maxValue) value = entry.maxValue;
    if (value < entry.minValue) value = entry.minValue;
    return value;
}

bool sameRow(const loom::ParameterRow& a, const loom::ParameterRow& b) {
    // Texts are compared by address, not by characters. Equal texts at different addresses count
    // as a change, which costs only a rebuild of the table.
    return a.name == b.name && a.id == b.id && a.dataType == b.dataType && a.description == b.description &&
           a.isRunTime == b.isRunTime && a.minValue == b.minValue && a.maxValue == b.maxValue &&
           a.defaultValue == b.defaultValue && a.defaultString == b.defaultString;
}

ParameterFilter::Table makeTable(const loom::ParameterRow* rows, std::size_t count) {
    ParameterFilter::Table table;
    for (std::size_t i = 0; i < count; ++i) {
        // insert_or_assign returns the stored element whether it was added or replaced, so the
        // flag is cleared in the table's copy and the source row stays untouched.
        loom::ParameterRow& entry = table.insert_or_assign(rows[i].name, rows[i]).first->second;
        entry.isRunTime = 0;
    }
    return table;
}

// A text as a record's field holds it: at most its first 1023 characters,
// empty for none.
std::string fieldText(const char* text) {
    return text == nullptr ? std::string() : std::string(text, strnlen(text, quorix::kTextFieldSize - 1));
}

// The table of `rows`, made once and kept for the life of the process: a
// filter class's rows are a constant array, so its instances share it. The
// rows it was made from are kept to check that the array is still the same.
std::shared_ptr<const ParameterFilter::Table> sharedTable(const loom::ParameterRow* rows, std::size_t count) {
    struct Made {
        // Kept apart from the table, which has run-time flags cleared and duplicate keys merged
        // and so could not be compared with the source array.
        std::vector<loom::ParameterRow> rows;
        std::shared_ptr<const ParameterFilter::Table> table;
    };
    static std::mutex mutex;
    static auto* const made = new std::map<const loom::ParameterRow*, Made>;
    const std::lock_guard<std::mutex> lock(mutex);
    // A new address gets an entry with a null table and is built below. Empty filters all pass a
    // null array with count 0, so they share the entry under the null key.
    Made& entry = (*made)[rows];
    const bool same = entry.table != nullptr && entry.rows.size() == count &&
                      std::equal(entry.rows.begin(), entry.rows.end(), rows, sameRow);
    // Replacing the entry does not disturb existing filters: each holds its own shared pointer to
    // the earlier table.
    if (!same)
        entry = {std::vector<loom::ParameterRow>(rows, rows + count),
                 std::make_shared<const ParameterFilter::Table>(makeTable(rows, count))};
    return entry.table;
}

}  // namespace

// The destructor is pure virtual but still needs a body, because every derived destructor calls
// it.
ParameterFilter::~ParameterFilter() = default;

ParameterFilter::ParameterFilter(const loom::ParameterRow* rows, std::size_t count)
    : table_(sharedTable(rows, count)) {}

void ParameterFilter::filterParameterList(const quorix::QEDIParameterInfo_t* records, uint32_t count,
                                          const std::string& path,
                                          std::vector<quorix::QEDIParameterInfo_t>& out) const {
    // With path "tarnss_systemcontrol", a record named "cpu0wait" is looked up as
    // "tarnss_systemcontrol.cpu0wait"; with an empty path the name alone is the key.
    const std::string prefix = path.empty() ? std::string() : path + ".";
    for (uint32_t i = 0; i < count; ++i) {
        const quorix::QEDIParameterInfo_t& record = records[i];
        const loom::ParameterRow* entry = find(prefix + record.name);
        if (entry == nullptr) {
            out.push_back(record);
        } else if (!hides(*entry)) {
            out.push_back(published(*entry, record));
        }
    }
}

void ParameterFilter::getOverriddenDefault(loom::PropertyRef& target, const std::string& name) const {
    const loom::ParameterRow* entry = find(name);
    if (entry == nullptr) return;
    // Boolean entries take the integer branch, so a default of true is written as 1.
    if (entry->dataType == quorix::QEDI_PARAM_STRING)
        loom::setPropertyCString(target, fieldText(entry->defaultString).c_str());
    else
        loom::setPropertyInt64(target, entry->defaultValue);
}

void ParameterFilter::clampToOverriddenRange(loom::PropertyRef& target, const std::string& name) const {
    const loom::ParameterRow* entry = find(name);
    if (entry == nullptr || entry->dataType != quorix::QEDI_PARAM_INT) return;
    // The unsigned result is reinterpreted as signed before clamping, so a value with all 64 bits
    // set is compared as -1. With a range of 0 to 15, "0x20" is read as 32 and written back as
    // "15".
    const auto value = static_cast<int64_t>(loom::getPropertyU64Ex(target));
    loom::setPropertyInt64(target, clampToEntryRange(value, *entry));
}

void ParameterFilter::clampParameterValue(quorix::QEDIParameterValue_t& value) const {
    if (value.dataType != quorix::QEDI_PARAM_INT) return;
    // There is no early exit: if several entries share the id, their ranges apply one after
    // another in key order. Masking lets hidden entries take part too, as 0x50000001 matches the
    // value id 0x10000001.
    for (const auto& [key, entry] : *table_) {
        if ((entry.id & loom::kParameterIdMask) == value.parameterId)
            value.intValue = clampToEntryRange(value.intValue, entry);
    }
}

const loom::ParameterRow* ParameterFilter::find(const std::string& key) const {
    const auto it = table_->find(key);
    return it == table_->end() ? nullptr : &it->second;
}

bool ParameterFilter::hides(const loom::ParameterRow& entry) {
    // An id of 0x10000005 is visible, while 0x50000005 (forwarded) and 0x90000005 (set by parent)
    // are hidden.
    return (entry.id & loom::kParameterKindMask) != 0;
}

quorix::QEDIParameterInfo_t ParameterFilter::published(const loom::ParameterRow& entry,
                                                       const quorix::QEDIParameterInfo_t& own) {
    quorix::QEDIParameterInfo_t record = loom::parameterRecord(entry);
    // The entry's name is the full key, path included, whereas the child's record carries the name
    // without the path, so id and name are restored from `own`.
    record.id = own.id;
    copyToField1024(record.name, own.name);
    return record;
}
