/*
 * Builds the constant tables from which the shared factory can describe and create the peripheral,
 * security and DMA types. For each type, a type info, a parameter array and a child array are
 * joined by typeRow into one row together with the construct function. The rows hold pointers and
 * counts rather than copies, so everything they refer to lives at namespace scope. The child
 * arrays name each child and the function that supplies its factory, with a parameter filter where
 * the parent passes values down. Component code may index a child array by position, as the DMA
 * controller does, so the order of its entries matters.
 */
#include "peripherals/catalog/catalog_rows.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <utility>

#include "bus/master/bus_master_factory.h"
#include "debug/adapter/generated_adapter_rows.h"
#include "framework/clock/clock_factories.h"
#include "framework/threadcomp/generated_factories.h"
#include "peripherals/catalog/catalog_child_factories.h"
#include "peripherals/catalog/catalog_constructors.h"
#include "peripherals/catalog/catalog_factories.h"
#include "peripherals/catalog/catalog_filters.h"
#include "peripherals/catalog/catalog_parameters.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS::catalog {
namespace {

// The version is the one its debug adapter reports, read from the adapter's
// row; a type without an adapter row does not compile.
constexpr loom::GeneratedTypeInfo typeInfo(const char* typeName, const char* category,
                                           const char* description) {
    // The type name is also the key of the adapter row lookup, so it must be spelled exactly as it
    // is there.
    return {typeName, category, description,
            loom::kGeneratedAdapterRows[loom::generatedAdapterRowIndex(typeName)].version};
}

// A child that gets no values from its parent: filter and value list are null and the count is 0.
constexpr loom::GeneratedChildRow unfiltered(const char* instanceName, loom::ComponentFactory* (*make)()) {
    return {instanceName, make, nullptr, nullptr, 0};
}

// Taking the values by array reference lets the compiler deduce N, so the count cannot drift from
// the array. The row keeps only a pointer to the values, which must outlive it. Taking the address
// of makeParameterFilter<Filter> turns the filter class into a plain function pointer, so children
// with different filters fit in one array.
template <class Filter, std::size_t N>
constexpr loom::GeneratedChildRow filtered(const char* instanceName, loom::ComponentFactory* (*make)(),
                                           const loom::PassedValue (&values)[N]) {
    return {instanceName, make, &loom::makeParameterFilter<Filter>, values, static_cast<uint32_t>(N)};
}

// A type's own parameters or children: an array, or none.
template <class Row>
struct RowList {
    // These defaults are what an empty {} argument to typeRow yields: no rows and a count of 0, as
    // for the parameters of QWELL_GPIO and for both lists of OrGate.
    const Row* rows = nullptr;
    uint32_t count = 0;

    constexpr RowList() = default;
    // Left implicit so that a plain array can be passed straight to typeRow, with its length taken
    // from its type.
    template <std::size_t N>
    constexpr RowList(const Row (&array)[N]) : rows(array), count(static_cast<uint32_t>(N)) {}
    // Needed for the bus mapper children, which a function returns as a std::array because a
    // built-in array cannot be returned. The pointer refers to the caller's object, so a temporary
    // must not be kept this way.
    template <std::size_t N>
    constexpr RowList(const std::array<Row, N>& array)
        : rows(array.data()), count(static_cast<uint32_t>(N)) {}
};

// Stores the address of the type info and the array pointers as they are, so each argument must
// have static storage. A temporary type info would bind to the reference and leave the row with a
// dangling pointer.
constexpr loom::GeneratedTypeRow typeRow(const loom::GeneratedTypeInfo& type,
                                         RowList<loom::ParameterRow> parameters,
                                         RowList<loom::GeneratedChildRow> children,
                                         decltype(loom::GeneratedTypeRow::construct) construct) {
    return {&type, parameters.rows, parameters.count, children.rows, children.count, construct};
}

// The number of names decides the number of bus mapper children, since the index sequence below is
// made from the size of this array.
constexpr const char* kBusMapperNames[] = {
    "bus_mapper0",  "bus_mapper1",  "bus_mapper2",  "bus_mapper3",  "bus_mapper4",  "bus_mapper5",
    "bus_mapper6",  "bus_mapper7",  "bus_mapper8",  "bus_mapper9",  "bus_mapper10", "bus_mapper11",
    "bus_mapper12", "bus_mapper13", "bus_mapper14", "bus_mapper15",
};

// Expands the index pack into one unfiltered row per name: index 0 gives bus_mapper0 and index 15
// gives bus_mapper15, all made by the same factory function.
template <std::size_t... I>
constexpr std::array<loom::GeneratedChildRow, sizeof...(I)> busMappers(std::index_sequence<I...>) {
    return {unfiltered(kBusMapperNames[I], &busModifierFactory)...};
}

// clang-format off
const loom::GeneratedTypeInfo kGpioType = typeInfo(
    "QWELL_GPIO", "Peripheral", "VELK Brindle General Purpose Input/Output");
const loom::GeneratedTypeInfo kConnectionTestType = typeInfo("GPIO_Connection_Test", "", "");
const loom::GeneratedTypeInfo kPortTransferType = typeInfo("GPIO_Port_Transfer", "", "");
const loom::GeneratedTypeInfo kGpio1TestType = typeInfo("GPIO1_Connection_Test", "", "");
const loom::GeneratedTypeInfo kRAMDeviceType = typeInfo(
    "RAMDevice", "Peripheral", "RAM device, can be dynamic or static ram.");
const loom::GeneratedTypeInfo kUARTType = typeInfo("QWELL_UART", "Peripheral", "VELK QWELL UART Module");
const loom::GeneratedTypeInfo kVGAType = typeInfo(
    "TQB2_VGA", "Other", "VGA display interface between main bus and visualisation.");
const loom::GeneratedTypeInfo kProtectionControllerType = typeInfo(
    "TarnSS_PeripheralProtectionController", "Peripheral", "Tarn Subsystem Peripheral Protection Controller");
const loom::GeneratedTypeInfo kSysCtrlType = typeInfo(
    "QWELL_SysCtrl", "Peripheral", "Tessel-M Simple System Control");
const loom::GeneratedTypeInfo kWatchdogType = typeInfo("QWELL_Watchdog", "Peripheral", "VELK Watchdog Module");
const loom::GeneratedTypeInfo kOrGateType = typeInfo("OrGate", "Signals", "Or Gate");
const loom::GeneratedTypeInfo kDMACType = typeInfo(
    "BD417_DMAC", "SystemIP", "VELK Brindle DMA Controller(BD417/418)");
const loom::GeneratedTypeInfo kLabellerType = typeInfo("LabellerIdauSecurity", "", "");
const loom::GeneratedTypeInfo kSecurityModifierType = typeInfo("SecurityModifier", "", "");

// The GPIO, system control, watchdog and DMA types pass the same register window values to their
// bus slave, but each through a filter class of its own.
const loom::GeneratedChildRow kGpioChildren[] = {
    filtered<ParameterFilter_busslave_of_QFXBusSlave_to_QWELL_GPIO>(
        "busslave", &busSlaveFactory, kRegisterWindowSizeValues),
};
// Both children take the same value list, and their type rows carry the same GPIO_test_enable
// parameter as the parent.
const loom::GeneratedChildRow kConnectionTestChildren[] = {
    filtered<ParameterFilter_GPIO0_port_trans_of_GPIO_Port_Transfer_to_GPIO_Connection_Test>(
        "GPIO0_port_trans", &new_GPIO_Port_Transfer_ComponentFactory, kGpioTestEnableValues),
    filtered<ParameterFilter_GPIO1_port_test_of_GPIO1_Connection_Test_to_GPIO_Connection_Test>(
        "GPIO1_port_test", &new_GPIO1_Connection_Test_ComponentFactory, kGpioTestEnableValues),
};
// Unlike the fixed register blocks, the RAM's bus slave has its own value list for the size.
const loom::GeneratedChildRow kRAMDeviceChildren[] = {
    filtered<ParameterFilter_bus_slave_of_QFXBusSlave_to_RAMDevice>(
        "bus_slave", &busSlaveFactory, kRAMDeviceSizeValues),
};
const loom::GeneratedChildRow kUARTChildren[] = {
    unfiltered("qfxbusslave", &busSlaveFactory),
    unfiltered("clk_divider", &loom::createClockDividerFactory),
    unfiltered("timer", &loom::createClockTimerFactory),
};
const loom::GeneratedChildRow kVGAChildren[] = {
    unfiltered("qfxbusslave1", &busSlaveFactory),
    unfiltered("qfxbusslave", &busSlaveFactory),
};
// The object is named at namespace scope, not passed as a temporary, because the type row keeps a
// pointer into it.
const auto kProtectionControllerChildren = busMappers(std::make_index_sequence<std::size(kBusMapperNames)>());
const loom::GeneratedChildRow kSysCtrlChildren[] = {
    filtered<ParameterFilter_busslave_of_QFXBusSlave_to_QWELL_SysCtrl>(
        "busslave", &busSlaveFactory, kRegisterWindowSizeValues),
};
const loom::GeneratedChildRow kWatchdogChildren[] = {
    filtered<ParameterFilter_busslave_of_QFXBusSlave_to_QWELL_Watchdog>(
        "busslave", &busSlaveFactory, kRegisterWindowSizeValues),
    unfiltered("clocktimer", &loom::createClockTimerFactory),
};
// The DMA controller picks these by position through its DmacChild enum: bus slave 0, bus masters
// 1 and 2, timer 3. Keep both lists in the same order.
const loom::GeneratedChildRow kDMACChildren[] = {
    filtered<ParameterFilter_busslave_of_QFXBusSlave_to_BD417_DMAC>(
        "busslave", &busSlaveFactory, kRegisterWindowSizeValues),
    unfiltered("busmaster0", &qfx::createBusMasterFactory),
    unfiltered("busmaster1", &qfx::createBusMasterFactory),
    unfiltered("timer", &new_ClockTimerThread_ComponentFactory),
};
const loom::GeneratedChildRow kLabellerChildren[] = {
    unfiltered("qfxbusmodifier", &busModifierFactory),
    unfiltered("idau_busmaster", &qfx::createBusMasterFactory),
    unfiltered("remap_busmaster", &qfx::createBusMasterFactory),
};
const loom::GeneratedChildRow kSecurityModifierChildren[] = {
    unfiltered("qfxbusmodifier", &busModifierFactory),
};
// clang-format on

}  // namespace

// clang-format off
const loom::GeneratedTypeRow kQWELL_GPIO = typeRow(kGpioType, {}, kGpioChildren, &construct_QWELL_GPIO);
// A const object at namespace scope normally has internal linkage. The extern declarations in the
// included header are what make these rows visible to other source files.
const loom::GeneratedTypeRow kGPIO_Connection_Test = typeRow(kConnectionTestType, kGpioTestParameters, kConnectionTestChildren, &construct_GPIO_Connection_Test);
const loom::GeneratedTypeRow kGPIO_Port_Transfer = typeRow(kPortTransferType, kGpioTestParameters, {}, &construct_GPIO_Port_Transfer);
const loom::GeneratedTypeRow kGPIO1_Connection_Test = typeRow(kGpio1TestType, kGpioTestParameters, {}, &construct_GPIO1_Connection_Test);
const loom::GeneratedTypeRow kRAMDevice = typeRow(kRAMDeviceType, kRAMDeviceParameters, kRAMDeviceChildren, &construct_RAMDevice);
const loom::GeneratedTypeRow kQWELL_UART = typeRow(kUARTType, kUARTParameters, kUARTChildren, &construct_QWELL_UART);
const loom::GeneratedTypeRow kTQB2_VGA = typeRow(kVGAType, kVGAParameters, kVGAChildren, &construct_TQB2_VGA);
const loom::GeneratedTypeRow kTarnSS_PeripheralProtectionController = typeRow(kProtectionControllerType, kProtectionControllerParameters, kProtectionControllerChildren, &construct_TarnSS_PeripheralProtectionController);
const loom::GeneratedTypeRow kQWELL_SysCtrl = typeRow(kSysCtrlType, {}, kSysCtrlChildren, &construct_QWELL_SysCtrl);
const loom::GeneratedTypeRow kQWELL_Watchdog = typeRow(kWatchdogType, kWatchdogParameters, kWatchdogChildren, &construct_QWELL_Watchdog);
const loom::GeneratedTypeRow kOrGate = typeRow(kOrGateType, {}, {}, &construct_OrGate);
const loom::GeneratedTypeRow kBD417_DMAC = typeRow(kDMACType, kDMACParameters, kDMACChildren, &construct_BD417_DMAC);
const loom::GeneratedTypeRow kLabellerIdauSecurity = typeRow(kLabellerType, kLabellerParameters, kLabellerChildren, &construct_LabellerIdauSecurity);
const loom::GeneratedTypeRow kSecurityModifier = typeRow(kSecurityModifierType, kSecurityModifierParameters, kSecurityModifierChildren, &construct_SecurityModifier);
// clang-format on

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS::catalog
