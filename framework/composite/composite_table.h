// The tables that describe a generated composite: its type name, static
// properties, own parameters, ports and the order of its parameter
// accessors. One implementation (composite_component.h) serves every
// composite from these rows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace loom {

class Port;
struct StaticProperty;

enum class CompositeParameterKind : uint8_t { kBool, kInt, kText };

// One own parameter. Integers are stored in `widthBits` bits, read back
// sign-extended when `isSigned`; a row whose maximum is below its minimum
// has no range. `isRunTime` is the record's run-time flag.
struct CompositeParameterRow {
    const char* name;
    uint32_t id;
    CompositeParameterKind kind;
    uint8_t widthBits;
    bool isSigned;
    int64_t minimum;
    int64_t maximum;
    int64_t defaultValue;
    const char* defaultText;
    const char* description;
    bool isRunTime;
};

enum class CompositePortRole : uint8_t { kSlave, kMaster };

// One port of the composite's port class; `count` 0 is a single port, else
// an array of that many elements.
struct CompositePortRow {
    const char* name;
    Port* (*make)();
    uint32_t count;
    CompositePortRole role;
};

template <class PortClass>
Port* makePortOf() {
    return new PortClass();
}

struct CompositeDescription {
    const char* typeName;
    // Ends with a null key.
    const StaticProperty* properties;
    const CompositeParameterRow* parameters;
    size_t parameterCount;
    // Parameter ids in the order of the debug registration's accessors.
    const uint32_t* accessorOrder;
    size_t accessorCount;
    const CompositePortRow* ports;
    size_t portCount;
};

}  // namespace loom
