// The static properties of composite components (the platform's top and
// generated composites, the processor core), answered by "getProperty" and
// "GetProperty": the same 28 keys for every composite, seven of them with
// values of its own.
#pragma once

#include <array>

#include "framework/component/loom_composer_component.h"

namespace loom {

struct CompositeIdentity {
    const char* name;
    const char* category;
    const char* description;
    const char* documentationFile;
    const char* version;
    // Only a processor runs software and loads application files.
    const char* executesSoftware = "0";
    const char* loadfileExtension = "";
};

// The table, ending with a null key.
constexpr std::array<StaticProperty, 29> compositeProperties(const CompositeIdentity& identity) {
    return {{
        {"component_name", identity.name, 0},
        {"component_type", identity.category, 0},
        {"debugger_name", "", 0},
        {"debugger_start_command", "", 0},
        {"default_view", "auto", 0},
        {"deprecated", "0", 0},
        {"description", identity.description, 0},
        {"documentation_file", identity.documentationFile, 0},
        {"dso_safe", "1", 0},
        {"executes_software", identity.executesSoftware, 0},
        {"expose_extern_sub_component_qedi", "1", 0},
        {"factory_namespace", "", 0},
        {"has_qedi", "1", 0},
        {"has_implicit_clk_in", "1", 0},
        {"hidden", "0", 0},
        {"hwversion", "", 0},
        {"icon_file", "", 0},
        {"ip_provider", "", 0},
        {"is_single_stepped", "0", 0},
        {"loadfile_extension", identity.loadfileExtension, 0},
        {"modelquality", "", 0},
        {"mtdomains", "", 0},
        {"mtdomains_tool_config", "", 0},
        {"package", "", 0},
        {"resources_are_public", "0", 0},
        {"small_icon_file", "", 0},
        {"variant", "", 0},
        {"version", identity.version, 0},
        {nullptr, nullptr, 0},
    }};
}

}  // namespace loom
