// The children of the catalogue types in builder order: their instance
// names, which factory makes them and which of them the parent filters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bus/master/bus_master_factory.h"
#include "framework/clock/clock_factories.h"
#include "framework/threadcomp/generated_factories.h"
#include "peripherals/catalog/catalog_child_factories.h"
#include "peripherals/catalog/catalog_factories.h"
#include "peripherals/catalog/catalog_rows.h"

namespace {

using namespace ZRK_TQB2_Tessel_Z44_UVO_NMS;
using catalog::busModifierFactory;
using catalog::busSlaveFactory;

// Checks the child rows of catalogue types against a hand-written table, reading the rows directly
// without creating a component. Each case pairs a type's row with the children expected of it, and
// the test walks both lists by index, so order counts as much as content. A filtered child is
// expected to be passed exactly one value by its parent, an unfiltered one none.
struct Child {
    std::string instance;
    loom::ComponentFactory* (*make)();
    bool filtered;
};

// The row is held by reference, so the test reads the catalogue's own data. An empty list of
// children is a claim too: the type must have none.
struct ChildrenCase {
    const loom::GeneratedTypeRow& row;
    std::vector<Child> children;
};

// Gives bus_mapper0 to bus_mapper15, alike but for the number. They must be built in rising order,
// since the test compares by position.
std::vector<Child> busMappers() {
    std::vector<Child> mappers;
    for (int i = 0; i < 16; ++i)
        mappers.push_back({"bus_mapper" + std::to_string(i), &busModifierFactory, false});
    return mappers;
}

// clang-format off
const ChildrenCase kCases[] = {
    {catalog::kQWELL_GPIO, {{"busslave", &busSlaveFactory, true}}},
    {catalog::kGPIO_Connection_Test, {{"GPIO0_port_trans", &new_GPIO_Port_Transfer_ComponentFactory, true},
                                      {"GPIO1_port_test", &new_GPIO1_Connection_Test_ComponentFactory, true}}},
    {catalog::kGPIO_Port_Transfer, {}},
    {catalog::kGPIO1_Connection_Test, {}},
    {catalog::kRAMDevice, {{"bus_slave", &busSlaveFactory, true}}},
    {catalog::kQWELL_UART, {{"qfxbusslave", &busSlaveFactory, false},
                            {"clk_divider", &loom::createClockDividerFactory, false},
                            {"timer", &loom::createClockTimerFactory, false}}},
    {catalog::kTQB2_VGA, {{"qfxbusslave1", &busSlaveFactory, false}, {"qfxbusslave", &busSlaveFactory, false}}},
    {catalog::kTarnSS_PeripheralProtectionController, busMappers()},
    {catalog::kQWELL_SysCtrl, {{"busslave", &busSlaveFactory, true}}},
    {catalog::kQWELL_Watchdog, {{"busslave", &busSlaveFactory, true},
                                {"clocktimer", &loom::createClockTimerFactory, false}}},
    {catalog::kOrGate, {}},
    {catalog::kBD417_DMAC, {{"busslave", &busSlaveFactory, true},
                            {"busmaster0", &qfx::createBusMasterFactory, false},
                            {"busmaster1", &qfx::createBusMasterFactory, false},
                            {"timer", &new_ClockTimerThread_ComponentFactory, false}}},
    {catalog::kLabellerIdauSecurity, {{"qfxbusmodifier", &busModifierFactory, false},
                                      {"idau_busmaster", &qfx::createBusMasterFactory, false},
                                      {"remap_busmaster", &qfx::createBusMasterFactory, false}}},
    {catalog::kSecurityModifier, {{"qfxbusmodifier", &busModifierFactory, false}}},
};
// clang-format on

TEST(CatalogChildren, RowsListTheChildrenInBuilderOrder) {
    // The fatal checks below leave the whole test, so a wrong count in one type also keeps the
    // later types from being compared.
    for (const ChildrenCase& c : kCases) {
        // The cases carry no name of their own, so failures are labelled with the type name from
        // the row.
        SCOPED_TRACE(c.row.type->typeName);
        // The counts must agree before the loop, which indexes both lists with one bound.
        ASSERT_EQ(c.row.childCount, c.children.size());
        for (uint32_t i = 0; i < c.row.childCount; ++i) {
            const loom::GeneratedChildRow& got = c.row.children[i];
            const Child& want = c.children[i];
            // The expected name is a std::string, so this compares characters and not pointers.
            EXPECT_EQ(got.instanceName, want.instance);
            // Compares function addresses: the child's type is known by the function that makes
            // its factory, and nothing is created here.
            EXPECT_EQ(got.makeFactory, want.make) << want.instance;
            // Only the presence of a filter is checked, not what its table holds.
            EXPECT_EQ(got.makeFilter != nullptr, want.filtered) << want.instance;
            EXPECT_EQ(got.passedValueCount, want.filtered ? 1u : 0u) << want.instance;
        }
    }
}

}  // namespace
