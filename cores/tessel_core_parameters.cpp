#include "cores/tessel_core_parameters.h"

#include "debug/adapter/generated_adapter_rows.h"
#include "framework/component/loom_composer_component.h"

#include <iterator>

namespace velk {

namespace {

using loom::CompositeParameterKind;

// The ids are those of the top's filters of the cores, less its two high
// bits, so that the parameter proxies in front of the cores find them.
constexpr loom::CompositeParameterRow kParameters[] = {
    {"INITNSVTOR", 0x10000002, CompositeParameterKind::kInt, 0, false, 0x0, 0xFFFFFF80, 0x0, nullptr,
     "Non-Secure vector-table offset at reset"},
    {"INITSVTOR", 0x10000003, CompositeParameterKind::kInt, 0, false, 0x0, 0xFFFFFF80, 0x10000000, nullptr,
     "Secure vector-table offset at reset"},
    {"NUMIRQ", 0x10000004, CompositeParameterKind::kInt, 0, false, 1, 480, 32, nullptr,
     "Number of user interrupts"},
    {"SAU", 0x10000005, CompositeParameterKind::kInt, 0, false, 0x0, 0x8, 0x8, nullptr,
     "Number of SAU regions (0 => no SAU)"},
    {"master_id", 0x10000006, CompositeParameterKind::kInt, 0, false, 0x0, 0xFFFFFFFF, 0x0, nullptr,
     "Master ID presented in bus transactions"},
};
static_assert(std::size(kParameters) == kTesselParameterCount);

constexpr uint32_t kAccessorOrder[] = {0x10000002, 0x10000003, 0x10000004, 0x10000005, 0x10000006};

const char* tesselVersion() {
    return loom::findGeneratedAdapterRow(kTesselTypeName)->version;
}

}  // namespace

void TesselTargetInfo::describe() {
    setCoreInfo(kTesselTypeName, "Tessel-Z44 processor core", "");
    setVersion(tesselVersion());
    setFirstParameterId(kParameters[0].id);
    for (const loom::CompositeParameterRow& p : kParameters)
        addIntParameter(p.name, p.minimum, p.maximum, p.defaultValue, false, p.description);
}

const loom::CompositeDescription& tesselCoreDescription() {
    static const loom::StaticProperty properties[] = {
        {"component_name", kTesselTypeName, 0},
        {"component_type", "Core", 0},
        {"debugger_name", "", 0},
        {"debugger_start_command", "", 0},
        {"default_view", "auto", 0},
        {"deprecated", "0", 0},
        {"description", "Tessel-Z44 processor core", 0},
        {"documentation_file", "", 0},
        {"dso_safe", "1", 0},
        {"executes_software", "1", 0},
        {"expose_extern_sub_component_qedi", "1", 0},
        {"factory_namespace", "", 0},
        {"has_qedi", "1", 0},
        {"has_implicit_clk_in", "1", 0},
        {"hidden", "0", 0},
        {"hwversion", "", 0},
        {"icon_file", "", 0},
        {"ip_provider", "", 0},
        {"is_single_stepped", "0", 0},
        {"loadfile_extension", ".elf", 0},
        {"modelquality", "", 0},
        {"mtdomains", "", 0},
        {"mtdomains_tool_config", "", 0},
        {"package", "", 0},
        {"resources_are_public", "0", 0},
        {"small_icon_file", "", 0},
        {"variant", "", 0},
        {"version", tesselVersion(), 0},
        {nullptr, nullptr, 0},
    };
    static const loom::CompositeDescription description = {kTesselTypeName, properties,
                                                           kParameters,     std::size(kParameters),
                                                           kAccessorOrder,  std::size(kAccessorOrder),
                                                           nullptr,         0};
    return description;
}

}  // namespace velk
