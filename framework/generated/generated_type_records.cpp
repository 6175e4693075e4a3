/*
 * Turns the constant rows of a generated type into the records that debug interfaces read, and
 * caches them by the row's address. staticRecordsOf() builds a type's records under a lock on
 * first request, and ownEntryOf() wraps those same records in a factory entry without copying
 * them.
 */
#include "framework/generated/generated_type_records.h"

#include <mutex>
#include <unordered_map>
#include <vector>

#include "debug/core/qedi_target_records.h"

namespace loom {
namespace {

struct BuiltTypeRecords {
    explicit BuiltTypeRecords(const GeneratedTypeRow& row)
        : targetInfo(row.type->typeName, row.type->version, row.type->description, row.type->category,
                     row.parameterCount) {
        // One slot more than the parameters, for the sentinel: three parameters reserve four.
        parameters.reserve(row.parameterCount + 1);
        for (uint32_t i = 0; i < row.parameterCount; ++i)
            parameters.push_back(parameterRecord(row.parameters[i]));
        // The uncounted sentinel that ends every parameter array.
        parameters.emplace_back(0, "", quorix::QEDI_PARAM_BOOL, "", 1, 0, -1, 0, "0");
        // Taken only after the last append, since a reallocation would invalidate data().
        view = {&targetInfo, parameters.data()};
    }
    // A copy's `view` would still point into the object it was copied from.
    BuiltTypeRecords(const BuiltTypeRecords&) = delete;
    BuiltTypeRecords& operator=(const BuiltTypeRecords&) = delete;

    quorix::QEDITargetInfo_t targetInfo;
    std::vector<quorix::QEDIParameterInfo_t> parameters;
    GeneratedTypeRecords view;
};

// Records of every row asked for so far, by row address; never freed, so the
// pointers handed out stay valid for the life of the process.
struct TypeRecordsRegistry {
    std::mutex mutex;
    std::unordered_map<const GeneratedTypeRow*, const BuiltTypeRecords*> records;
};

TypeRecordsRegistry& typeRecordsRegistry() {
    // Allocated and never deleted, so no destructor runs at exit while other static objects may
    // still use the records.
    static TypeRecordsRegistry* const registry = new TypeRecordsRegistry;
    return *registry;
}

}  // namespace

const GeneratedTypeRecords& staticRecordsOf(const GeneratedTypeRow& row) {
    TypeRecordsRegistry& registry = typeRecordsRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    // operator[] inserts a null pointer for a new row. If building throws, the null stays and the
    // next call tries again.
    const BuiltTypeRecords*& built = registry.records[&row];
    if (built == nullptr) built = new BuiltTypeRecords(row);
    return built->view;
}

ComponentInstanceInfo ownEntryOf(const GeneratedTypeRow& row) {
    const GeneratedTypeRecords& records = staticRecordsOf(row);
    ComponentInstanceInfo entry;
    entry.targetInfo = records.targetInfo;
    entry.parameterCount = row.parameterCount;
    entry.parameterInfos = records.parameterInfos;
    return entry;
}

}  // namespace loom
