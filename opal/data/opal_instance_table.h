#pragma once
// The table add-on: tables of records that a component shows debuggers,
// each with its static description, read and written through its delegates
// with the semantics of a peek and a poke.

#include <cstdint>
#include <string>
#include <vector>

#include "opal/data/opal_table_info.h"
#include "opal/instance/opal_instance.h"
#include "opal/msg/opal_received_request.h"
#include "opal/services/opal_addon_frame.h"

namespace opal {
namespace r0main {

// Filled by the component before requests arrive; the handlers run on the
// thread that delivers the instance's requests. No lock.
class OpalInstanceTable {
public:
    static const OpalAddonFunction<OpalInstanceTable> kFunctions[3];
    // The most records one table_read may ask for.
    static constexpr uint64_t kMaxReadCount = 65536;

    // Attaches when an instance is given.
    explicit OpalInstanceTable(OpalInstance* instance = nullptr);
    OpalInstanceTable(const OpalInstanceTable&) = delete;
    OpalInstanceTable& operator=(const OpalInstanceTable&) = delete;

    // Stores the instance and registers the three functions.
    void attach(OpalInstance* instance);

    // Appends a table whose id is its position, with the defaults and the
    // delegates for new tables; the caller fills the rest. The reference
    // stays valid until the next table is added.
    TableInfo& addTableInfo(const std::string& name);

    const std::vector<TableInfo>& tables() const { return tables_; }

private:
    void table_getList(OpalReceivedRequest& request);
    void table_read(OpalReceivedRequest& request);
    void table_write(OpalReceivedRequest& request);

    // The table of the request's "tableId", or null after answering
    // E_unknown_table_id.
    const TableInfo* findTable(OpalReceivedRequest& request);

    OpalInstance* instance_ = nullptr;
    std::vector<TableInfo> tables_;
    TableReadDelegate newTableReadDelegate_;
    TableWriteDelegate newTableWriteDelegate_;
};

}  // namespace r0main
}  // namespace opal
