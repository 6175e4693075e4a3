// A generated parent's override table for one child instance: it changes how
// the child's parameters are published (factory metadata, debug-interface
// proxy) and which values the child receives. Keys are parameter paths
// relative to the child ("NUMIRQ", "tarnss_systemcontrol.cpu0wait"), kept in
// byte-wise order. A filter is read-only once constructed; the filters of
// one class share one table, made on the first. An entry is kept as its row,
// whose texts are the class's constants; the record a parent publishes is
// made from it when asked for (its texts cut to the record's fields).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "debug/core/qedi_parameter_records.h"
#include "framework/generated/parameter_row.h"
#include "framework/property/property_ref.h"

class ParameterFilter {
public:
    using Table = std::map<std::string, loom::ParameterRow>;

    ParameterFilter(const ParameterFilter&) = delete;
    ParameterFilter& operator=(const ParameterFilter&) = delete;
    virtual ~ParameterFilter() = 0;

    // Appends to `out`, in input order, each of the `count` records as the
    // parent publishes it: unchanged without an entry for `path`."name"
    // ("path." only for a non-empty path), left out when the entry hides it,
    // else the entry's record with the child's id and name.
    void filterParameterList(const quorix::QEDIParameterInfo_t* records, uint32_t count,
                             const std::string& path, std::vector<quorix::QEDIParameterInfo_t>& out) const;
    // Writes the entry's default into `target`: the default text of a string
    // entry (cut as in a record), else the integer default in decimal ("1",
    // never "true").
    void getOverriddenDefault(loom::PropertyRef& target, const std::string& name) const;
    // Rewrites an integer entry's target value clamped to the entry's range,
    // in decimal, also when unchanged ("0x10" becomes "16").
    void clampToOverriddenRange(loom::PropertyRef& target, const std::string& name) const;
    // Clamps an integer value by every entry whose id without kind bits is
    // the value's id; other values pass unchanged.
    void clampParameterValue(quorix::QEDIParameterValue_t& value) const;

    const Table& table() const { return *table_; }
    bool empty() const { return table_->empty(); }
    // The entry under `key`, or null.
    const loom::ParameterRow* find(const std::string& key) const;
    // Either kind bit set: the parent supplies the value.
    static bool hides(const loom::ParameterRow& entry);
    // The entry's record as the parent publishes it for the child's record
    // `own`: the entry's, with the child's id and name.
    static quorix::QEDIParameterInfo_t published(const loom::ParameterRow& entry,
                                                 const quorix::QEDIParameterInfo_t& own);

protected:
    // Fills the table from `rows`, every entry fixed at run time; a later row
    // replaces an earlier one with the same key.
    ParameterFilter(const loom::ParameterRow* rows, std::size_t count);

private:
    std::shared_ptr<const Table> table_;
};

// Defines the generated filter class `Name` (in the enclosing namespace)
// whose table holds the rows of the array `ROWS`.
#define ZRK_PARAMETER_FILTER(Name, ROWS) \
    ZRK_PARAMETER_FILTER_CLASS_(Name, ROWS, sizeof(ROWS) / sizeof(::loom::ParameterRow))
// A generated filter class whose table is empty.
#define ZRK_EMPTY_PARAMETER_FILTER(Name) ZRK_PARAMETER_FILTER_CLASS_(Name, nullptr, 0)

#define ZRK_PARAMETER_FILTER_CLASS_(Name, ROWS, COUNT) \
    class Name final : public ::ParameterFilter {      \
    public:                                            \
        Name() : ::ParameterFilter(ROWS, COUNT) {}     \
        ~Name() override = default;                    \
    };
