// The filters of the catalogue's parents: each table's one entry, and the
// value each parent writes into its child's map for it.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "catalog_test_support.h"
#include "framework/generated/filtered_child.h"
#include "peripherals/catalog/catalog_filters.h"
#include "peripherals/catalog/catalog_rows.h"

namespace {

using namespace ZRK_TQB2_Tessel_Z44_UVO_NMS;
using catalog_test::kBool;
using catalog_test::kInt;
using catalog_test::kMax;
using catalog_test::kMin;

// Checks the parameter filters in two ways: what each filter's table holds, and what a child
// receives once the filter is applied. The table test makes the filters directly, while the other
// two go through childMap, which takes the filter from the parent's child row as a real parent
// would supply it. Some parents give their child a fixed size and others forward a parameter of
// their own; in both cases a value given for the child's hidden parameter must lose.
struct FilterCase {
    const char* name;
    std::unique_ptr<ParameterFilter> (*make)();
    const char* key;
    uint32_t id;
    uint32_t dataType;
    const char* defaultString;
    const char* description;
};

// These texts are compared character by character with the descriptions in the filter tables.
const char* const kSize = "Addressable range of device (0 means 2^64)";
const char* const kEnable = "Enable GPIO connection test";

// clang-format off
const FilterCase kFilters[] = {
    {"QWELL_GPIO", &loom::makeParameterFilter<ParameterFilter_busslave_of_QFXBusSlave_to_QWELL_GPIO>,
     "size", 0x90000077, kInt, "0", kSize},
    {"QWELL_SysCtrl", &loom::makeParameterFilter<ParameterFilter_busslave_of_QFXBusSlave_to_QWELL_SysCtrl>,
     "size", 0x90000077, kInt, "0", kSize},
    {"QWELL_Watchdog", &loom::makeParameterFilter<ParameterFilter_busslave_of_QFXBusSlave_to_QWELL_Watchdog>,
     "size", 0x90000077, kInt, "0", kSize},
    {"BD417_DMAC", &loom::makeParameterFilter<ParameterFilter_busslave_of_QFXBusSlave_to_BD417_DMAC>,
     "size", 0x90000077, kInt, "0", kSize},
    {"RAMDevice", &loom::makeParameterFilter<ParameterFilter_bus_slave_of_QFXBusSlave_to_RAMDevice>,
     "size", 0x50000077, kInt, "0", kSize},
    {"GPIO0_port_trans",
     &loom::makeParameterFilter<ParameterFilter_GPIO0_port_trans_of_GPIO_Port_Transfer_to_GPIO_Connection_Test>,
     "GPIO_test_enable", 0x50000066, kBool, "false", kEnable},
    {"GPIO1_port_test",
     &loom::makeParameterFilter<ParameterFilter_GPIO1_port_test_of_GPIO1_Connection_Test_to_GPIO_Connection_Test>,
     "GPIO_test_enable", 0x50000066, kBool, "false", kEnable},
};
// clang-format on

TEST(CatalogFilters, EachTableHoldsItsOneHiddenEntry) {
    for (const FilterCase& c : kFilters) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<ParameterFilter> filter = c.make();
        // With exactly one entry in the table, the one found by key below is all the filter holds.
        ASSERT_EQ(filter->table().size(), 1u);
        const loom::ParameterRow* entry = filter->find(c.key);
        ASSERT_NE(entry, nullptr);
        // Being hidden is what keeps the parameter out of the entries the parent publishes for the
        // child.
        EXPECT_TRUE(ParameterFilter::hides(*entry));
        // The ids differ by parent even for one key: "size" has 0x90000077 where the parent gives
        // a fixed value and 0x50000077 in RAMDevice, which forwards its own.
        EXPECT_EQ(entry->id, c.id);
        EXPECT_STREQ(entry->name, c.key);
        EXPECT_EQ(entry->dataType, c.dataType);
        EXPECT_EQ(entry->defaultValue, 0);
        EXPECT_STREQ(entry->defaultString, c.defaultString);
        // The range is the full signed one for every entry, the boolean ones included, so the
        // filter's record sets no narrower bounds.
        EXPECT_EQ(entry->minValue, kMin);
        EXPECT_EQ(entry->maxValue, kMax);
        EXPECT_EQ(entry->isRunTime, 0u);
        EXPECT_STREQ(entry->description, c.description);
    }
}

// What the parent's child row gives the child: its filter and passed values
// applied to the parent's given map and own values.
loom::Params childMap(const loom::GeneratedTypeRow& parent, uint32_t child, const loom::Params& given,
                      const loom::Params& parentValues) {
    // The index is a position in builder order and is not checked here, so it must be below the
    // parent's childCount.
    const loom::GeneratedChildRow& row = parent.children[child];
    // Works for filtered children only, since makeFilter is null for the others. The filter lives
    // until the properties have been computed.
    const std::unique_ptr<ParameterFilter> filter = row.makeFilter();
    return loom::filteredChildProperties(given, parentValues, row, filter.get());
}

TEST(CatalogFilters, RegisterWindowsAreFourKibWhateverIsGiven) {
    const loom::GeneratedTypeRow* parents[] = {&catalog::kQWELL_GPIO, &catalog::kQWELL_SysCtrl,
                                               &catalog::kQWELL_Watchdog, &catalog::kBD417_DMAC};
    for (const loom::GeneratedTypeRow* parent : parents) {
        SCOPED_TRACE(parent->type->typeName);
        // Makes sure that child 0 is the bus slave before its index is used below.
        ASSERT_STREQ(parent->children[0].instanceName, "busslave");
        // The given "0x10" gives way to "4096", while "busslave.other" passes through with its
        // prefix removed. The parent values are empty, so the 4096 cannot come from a parameter of
        // the parent.
        EXPECT_EQ(childMap(*parent, 0, {{"busslave.size", "0x10"}, {"busslave.other", "7"}}, {}),
                  (loom::Params{{"size", "4096"}, {"other", "7"}}));
    }
}

TEST(CatalogFilters, ForwardedValuesFollowTheParentsOwnParameter) {
    // The parent's size wins over the "4096" given for the child, and its text arrives as written,
    // "0x10000" and not a decimal form.
    EXPECT_EQ(childMap(catalog::kRAMDevice, 0, {{"bus_slave.size", "4096"}}, {{"size", "0x10000"}}),
              (loom::Params{{"size", "0x10000"}}));
    // Children 0 and 1 are the two GPIO fixtures, and both forward the same parameter.
    for (uint32_t fixture : {0u, 1u}) {
        SCOPED_TRACE(fixture);
        // Gives "GPIO0_port_trans.GPIO_test_enable" for the first fixture. Taking the name from
        // the row keeps the key in step with the child that is asked for.
        const std::string key =
            std::string(catalog::kGPIO_Connection_Test.children[fixture].instanceName) + ".GPIO_test_enable";
        // The two values are opposites, so the result shows which one won: the parent's "true".
        EXPECT_EQ(childMap(catalog::kGPIO_Connection_Test, fixture, {{key, "false"}},
                           {{"GPIO_test_enable", "true"}}),
                  (loom::Params{{"GPIO_test_enable", "true"}}));
    }
}

}  // namespace
