/*
 * Builds a type's property table in three steps: four entries taken from its type record, the list
 * shared by all such types, and a closing null entry.
 */
#include "framework/threadcomp/generated_properties.h"

namespace loom {
namespace {

// A key and its value, both as text, including the flags and numbers.
struct FixedProperty {
    const char* key;
    const char* value;
};

// Every property that does not depend on the type.
constexpr FixedProperty kCommonProperties[] = {
    {"default_view", "auto"},
    {"deprecated", "0"},
    {"executes_software", "0"},
    {"hidden", "0"},
    {"is_single_stepped", "0"},
    {"resources_are_public", "0"},
    {"dso_safe", "1"},
    {"expose_extern_sub_component_qedi", "1"},
    {"has_qedi", "1"},
    {"has_implicit_clk_in", "1"},
    {"debugger_name", ""},
    {"debugger_start_command", ""},
    {"factory_namespace", ""},
    {"hwversion", ""},
    {"icon_file", ""},
    {"ip_provider", ""},
    {"loadfile_extension", ""},
    {"modelquality", ""},
    {"mtdomains", ""},
    {"mtdomains_tool_config", ""},
    {"package", ""},
    {"small_icon_file", ""},
    {"variant", ""},
    {"documentation_file", "doc/library_components.html#scheduling"},
};

}  // namespace

// The table is built afresh on each call, but its entries point at the texts of the type record
// and of the common list.
std::vector<StaticProperty> generatedProperties(const GeneratedTypeInfo& type) {
    std::vector<StaticProperty> table = {
        {"component_name", type.typeName, 0},
        {"component_type", type.category, 0},
        {"description", type.description, 0},
        {"version", type.version, 0},
    };
    for (const FixedProperty& property : kCommonProperties)
        table.push_back({property.key, property.value, 0});
    // Must stay last, since a reader that stops at the null key would miss later entries. It
    // counts in size(): 4 + 24 + 1 = 29 entries.
    table.push_back({nullptr, nullptr, 0});
    return table;
}

}  // namespace loom
