// The filters through which the peripherals publish their children, and the
// values each parent passes for the entries it hides: a 4 KiB window for the
// register-window bus slaves, the RAM device's own size for its bus slave,
// and the connection test's enable for both of its fixtures.
#pragma once

#include "framework/generated/generated_type_row.h"
#include "framework/generated/parameter_filter.h"
#include "framework/generated/parameter_row.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace catalog {

constexpr loom::ParameterRow busSlaveSize() {
    return loom::intParameter("size", loom::kNoMinimum, loom::kNoMaximum, 0, "0", false,
                              "Addressable range of device (0 means 2^64)");
}

inline constexpr loom::ParameterRow kRegisterWindowSizeEntries[] = {loom::setByParentEntry(busSlaveSize())};
inline constexpr loom::ParameterRow kRAMDeviceSizeEntries[] = {loom::forwardedEntry(busSlaveSize())};
inline constexpr loom::ParameterRow kGpioTestEnableEntries[] = {
    loom::forwardedEntry(
        loom::boolParameter("GPIO_test_enable", false, false, "Enable GPIO connection test")),
};

inline constexpr loom::PassedValue kRegisterWindowSizeValues[] = {{"size", "4096", nullptr, nullptr}};
inline constexpr loom::PassedValue kRAMDeviceSizeValues[] = {{"size", nullptr, "size", nullptr}};
inline constexpr loom::PassedValue kGpioTestEnableValues[] = {
    {"GPIO_test_enable", nullptr, "GPIO_test_enable", nullptr}};

}  // namespace catalog

ZRK_PARAMETER_FILTER(ParameterFilter_busslave_of_QFXBusSlave_to_QWELL_GPIO,
                     catalog::kRegisterWindowSizeEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_busslave_of_QFXBusSlave_to_QWELL_SysCtrl,
                     catalog::kRegisterWindowSizeEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_busslave_of_QFXBusSlave_to_QWELL_Watchdog,
                     catalog::kRegisterWindowSizeEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_busslave_of_QFXBusSlave_to_BD417_DMAC,
                     catalog::kRegisterWindowSizeEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_bus_slave_of_QFXBusSlave_to_RAMDevice, catalog::kRAMDeviceSizeEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_GPIO0_port_trans_of_GPIO_Port_Transfer_to_GPIO_Connection_Test,
                     catalog::kGpioTestEnableEntries)
ZRK_PARAMETER_FILTER(ParameterFilter_GPIO1_port_test_of_GPIO1_Connection_Test_to_GPIO_Connection_Test,
                     catalog::kGpioTestEnableEntries)

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
