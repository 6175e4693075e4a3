// The platform-wide numbering of generated parameters: every parameter name
// (the whole key, dots included) has one number n and the id 0x10000000 + n
// in every generated type and every filter entry. The names and numbers are
// one table, parameter_ids.def, so that a name cannot get two ids; an
// unknown name does not compile where the id is needed as a constant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace loom {

// Kind bits of a filter entry's id; both clear in a type's own list.
constexpr uint32_t kParameterForwarded = 0x40000000u;
constexpr uint32_t kParameterSetByParent = 0x80000000u;
constexpr uint32_t kParameterKindMask = 0xC0000000u;
constexpr uint32_t kParameterIdMask = 0x3FFFFFFFu;
constexpr uint32_t kGeneratedParameterIdBase = 0x10000000u;

struct ParameterNumber {
    std::string_view name;
    uint32_t number;
};

inline constexpr ParameterNumber kParameterNumbers[] = {
#define ZRK_PARAMETER_NUMBER(number, name) {name, number},
#include "framework/generated/parameter_ids.def"
#undef ZRK_PARAMETER_NUMBER
};

// The id of `name`; in a constant expression an unknown name is an error.
constexpr uint32_t generatedParameterId(std::string_view name) {
    for (const ParameterNumber& row : kParameterNumbers) {
        if (row.name == name) return kGeneratedParameterIdBase + row.number;
    }
    throw "parameter name missing from parameter_ids.def";
}

}  // namespace loom
