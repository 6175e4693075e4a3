/*
 * Builds a leaf's property table in three steps: five properties that may differ by type, then the
 * fixed ones shared by all leaf types, then the null key that ends it. The table stores only
 * pointers, so the texts behind them must outlive it.
 */
#include "framework/composite/leaf_properties.h"

namespace loom {
namespace leaf_properties_detail {

struct FixedProperty {
    const char* key;
    const char* value;
};

// Every property that does not depend on the type.
constexpr FixedProperty kCommonProperties[] = {
    {"version", kGeneratedTypeVersion},
    {"default_view", "auto"},
    {"deprecated", "0"},
    {"executes_software", "0"},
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
};

// Only null selects the fallback. An empty text is kept, so a type can blank a property by giving
// "".
const char* orDefault(const char* text, const char* fallback) {
    return text ? text : fallback;
}

}  // namespace leaf_properties_detail

std::vector<StaticProperty> leafProperties(const GeneratedTypeInfo& type, const LeafPropertyTexts& texts) {
    using namespace leaf_properties_detail;
    std::vector<StaticProperty> table = {
        {"component_name", orDefault(texts.componentName, type.typeName), 0},
        {"component_type", orDefault(texts.componentType, type.category), 0},
        {"description", orDefault(texts.description, type.description), 0},
        {"documentation_file", orDefault(texts.documentationFile, kLeafDocumentationFile), 0},
        {"hidden", orDefault(texts.hidden, "0"), 0},
    };
    for (const FixedProperty& property : kCommonProperties)
        table.push_back({property.key, property.value, 0});
    // Readers find the end by this entry, as no length is stored in the table. With 5
    // type-dependent and 23 fixed properties it is the 29th, so new properties must be added
    // before it.
    table.push_back({nullptr, nullptr, 0});
    return table;
}

}  // namespace loom
