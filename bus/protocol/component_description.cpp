/*
 * Converts a static description row into the target and parameter records that a factory entry
 * points to, and keeps the result for later calls. The cache key is the address of the row, not
 * its contents, so two equal rows get separate entries.
 */
#include "bus/protocol/component_description.h"

#include <map>
#include <memory>

#include "debug/core/qedi_parameter_records.h"
#include "debug/core/qedi_target_records.h"

namespace qfx {

namespace {

// The entry holds raw pointers into the two owned allocations, so all three must live and die
// together.
struct BuiltEntry {
    std::unique_ptr<quorix::QEDITargetInfo_t> target;
    std::unique_ptr<quorix::QEDIParameterInfo_t[]> parameters;
    loom::ComponentInstanceInfo entry;
};

}  // namespace

const loom::ComponentInstanceInfo& describedEntry(const ComponentDescriptionRow& row) {
    // Map nodes do not move on insertion, so references returned earlier stay valid as other rows
    // are added.
    static std::map<const ComponentDescriptionRow*, BuiltEntry> built;
    BuiltEntry& slot = built[&row];
    // A null target marks a slot that operator[] has just created.
    if (!slot.target) {
        slot.target = std::make_unique<quorix::QEDITargetInfo_t>(row.name, row.version, row.description,
                                                                 row.classification, row.parameterCount);
        // Holds one element more than the rows: with 2 parameters, indices 0 and 1 are filled and
        // index 2 keeps its default value, while parameterCount still says 2.
        slot.parameters = std::make_unique<quorix::QEDIParameterInfo_t[]>(row.parameterCount + 1);
        for (uint32_t i = 0; i < row.parameterCount; ++i) {
            const ParameterRow& p = row.parameters[i];
            slot.parameters[i] = quorix::QEDIParameterInfo_t(i, p.name, p.dataType, p.description, 0,
                                                             p.minValue, p.maxValue, p.defaultValue, "");
        }
        slot.entry.targetInfo = slot.target.get();
        slot.entry.parameterCount = row.parameterCount;
        slot.entry.parameterInfos = slot.parameters.get();
    }
    return slot.entry;
}

}  // namespace qfx
