// The testbed's resources: its registers (a counter, a control register with
// two fields, a name and a hidden pc) and its period parameter, read and
// written in the component's state.
#include <cstdint>
#include <cstring>
#include <string>

#include "tests/opal/testbed/testbed_component.h"

namespace opal_testbed {

using namespace opal::r0main;

namespace {

constexpr uint64_t kNone = ~uint64_t{0};

// One resource; a row whose group differs from the row before begins that
// group. field is null for the string resource.
struct ResourceRow {
    const char* group;
    const char* name;
    const char* type;
    const char* description;
    uint64_t bitWidth;
    const char* rwMode;
    // The row index of the parent register, or kNone.
    uint64_t parentRow;
    uint64_t lsbOffset;
    bool hidden;
    bool parameter;
    uint64_t TestbedState::*field;
};

constexpr ResourceRow kResources[] = {
    {"Regs", "COUNT", "", "Periods counted by the thread", 32, "rw", kNone, kNone, false, false,
     &TestbedState::count},
    {"Regs", "CTRL", "", "Control register", 32, "rw", kNone, kNone, false, false, &TestbedState::ctrl},
    {"Regs", "EN", "", "Enable", 1, "rw", 1, 0, false, false, &TestbedState::ctrl},
    {"Regs", "MODE", "", "Mode", 2, "rw", 1, 1, false, false, &TestbedState::ctrl},
    {"Regs", "NAME", "string", "Name of the testbed", 0, "rw", kNone, kNone, false, false, nullptr},
    {"Regs", "PC", "", "Program counter", 32, "r", kNone, kNone, true, false, &TestbedState::pc},
    {"Params", "period_ns", "", "Simulated time of one period in nanoseconds", 64, "rw", kNone, kNone, false,
     true, &TestbedState::periodNs},
    {"Regs", "RESULT", "", "Answer of the last semihosting call", 64, "rw", kNone, kNone, false, false,
     &TestbedState::result},
};

const ResourceRow& rowOf(const ResourceInfo& info) {
    return kResources[info.rscId];
}

// The value bits of a field within its word.
uint64_t fieldMask(const ResourceRow& row) {
    return row.bitWidth >= 64 ? kNone : (uint64_t{1} << row.bitWidth) - 1;
}

uint64_t fieldShift(const ResourceRow& row) {
    return row.lsbOffset == kNone ? 0 : row.lsbOffset;
}

}  // namespace

void TestbedComponent::describeResources() {
    resources_.attach(instance_.get());
    const char* group = "";
    for (const ResourceRow& row : kResources) {
        if (std::string(group) != row.group) {
            group = row.group;
            resources_.beginResourceGroup(group, std::string());
        }
        ResourceEntry* entry = resources_.addResource(row.type, row.name, row.description);
        entry->bitWidth = row.bitWidth;
        entry->rwMode = row.rwMode;
        entry->isHidden = row.hidden;
        if (row.parentRow != kNone) entry->parentRscId = row.parentRow;
        if (row.parameter) {
            entry->hasParameterInfo = true;
            entry->parameterInfo.defaultData = {state_.*row.field};
        } else {
            entry->hasRegisterInfo = true;
            entry->registerInfo.lsbOffset = row.lsbOffset;
        }
        entry->readDelegate.bind<&TestbedComponent::readResource>(this);
        // Read-only resources keep the default write delegate.
        if (std::strchr(row.rwMode, 'w')) {
            entry->writeDelegate.bind<&TestbedComponent::writeResource>(this);
        }
    }
}

OpalErrorCode TestbedComponent::readResource(const ResourceInfo& info, ResourceReadResult& result) {
    const ResourceRow& row = rowOf(info);
    if (!row.field) {
        result.strings.push_back(state_.name);
    } else {
        result.data.push_back((state_.*row.field >> fieldShift(row)) & fieldMask(row));
    }
    return E_ok;
}

OpalErrorCode TestbedComponent::writeResource(const ResourceInfo& info, const ResourceWriteValue& value) {
    const ResourceRow& row = rowOf(info);
    if (!row.field) {
        state_.name = *value.string;
        return E_ok;
    }
    const uint64_t mask = fieldMask(row) << fieldShift(row);
    uint64_t& word = state_.*row.field;
    word = (word & ~mask) | ((value.data[0] << fieldShift(row)) & mask);
    return E_ok;
}

}  // namespace opal_testbed
