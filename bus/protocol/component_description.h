// The description of a hand-written bus component type as its factory
// publishes it: name, version, description, classification and parameter
// rows, turned into the shared factory entry once, on first use.
#pragma once

#include <cstdint>

#include "debug/core/component_instance_info.h"

namespace qfx {

struct ParameterRow {
    const char* name;
    uint32_t dataType;  // quorix::QEDI_PARAM_STRING, _BOOL or _INT
    int64_t minValue;
    int64_t maxValue;
    int64_t defaultValue;
    const char* description;
};

struct ComponentDescriptionRow {
    const char* name;
    const char* version;
    const char* description;
    const char* classification;
    const ParameterRow* parameters;
    uint32_t parameterCount;
};

// The entry of `row` (which lives as long as the process), built on the
// first call for that row: parameter ids follow the row order from 0, every
// default text is empty.
const loom::ComponentInstanceInfo& describedEntry(const ComponentDescriptionRow& row);

}  // namespace qfx
