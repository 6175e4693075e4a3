// The board type's name and static properties, answered by "getProperty"
// and "GetProperty".
#pragma once

#include "framework/component/loom_composer_component.h"
#include "framework/generated/generated_type_info.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

inline constexpr const char* kBoardTypeName = "ZRK_TQB2_UVO";

inline constexpr loom::StaticProperty kBoardProperties[] = {
    {"component_name", kBoardTypeName, 0},
    {"component_type", "System", 0},
    {"debugger_name", "", 0},
    {"debugger_start_command", "", 0},
    {"default_view", "auto", 0},
    {"deprecated", "0", 0},
    {"description", "TQB2 DUT with UVO DMAC", 0},
    {"documentation_file", "", 0},
    {"dso_safe", "1", 0},
    {"executes_software", "0", 0},
    {"expose_extern_sub_component_qedi", "1", 0},
    {"factory_namespace", "", 0},
    {"has_qedi", "1", 0},
    {"has_implicit_clk_in", "1", 0},
    {"hidden", "0", 0},
    {"hwversion", "", 0},
    {"icon_file", "", 0},
    {"ip_provider", "", 0},
    {"is_single_stepped", "0", 0},
    {"loadfile_extension", "", 0},
    {"modelquality", "", 0},
    {"mtdomains", "", 0},
    {"mtdomains_tool_config", "", 0},
    {"package", "", 0},
    {"resources_are_public", "0", 0},
    {"small_icon_file", "", 0},
    {"variant", "", 0},
    {"version", loom::kGeneratedTypeVersion, 0},
    {nullptr, nullptr, 0},
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
