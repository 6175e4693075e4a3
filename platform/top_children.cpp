/*
 * Describes five children, their fixed and optional values and their clock links as constant
 * tables, with the helpers that act on them. For one row, make_child_factory finds the factory by
 * type name and child_parameters works out the values the instance is created with. The wiring
 * table names the children, so it can be run only once they exist.
 */
#include "platform/top_children.h"

#include "framework/property/property_map.h"
#include "platform/component_types.h"

#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

constexpr parameter_value kCpu0Fixed[] = {{"master_id", "0"}, {"NUMIRQ", "232"}};
constexpr parameter_value kCpu1Fixed[] = {{"master_id", "1"}, {"NUMIRQ", "64"}};
// Shared by both processors. The texts are decimal: 268435456 is 0x10000000.
constexpr parameter_value kCpuOptional[] = {{"SAU", "8"}, {"INITSVTOR", "268435456"}, {"INITNSVTOR", "0"}};
constexpr parameter_value kClk25mhzFixed[] = {{"mul", "25000000"}, {"div", "1"}};
constexpr parameter_value kClk25khzFixed[] = {{"mul", "25000"}, {"div", "1"}};

}  // namespace

// Fills a pointer field and its count field together, so the length follows the array.
#define ZRK_VALUES(array) array, std::size(array)
#define ZRK_NO_VALUES nullptr, 0

const top_child kTopChildren[] = {
    {"cpu0", "Processor", ZRK_VALUES(kCpu0Fixed), ZRK_VALUES(kCpuOptional)},
    {"cpu1", "Processor", ZRK_VALUES(kCpu1Fixed), ZRK_VALUES(kCpuOptional)},
    {"masterclock", "MasterClock", ZRK_NO_VALUES, ZRK_NO_VALUES},
    {"clk25Mhz", "ClockDivider", ZRK_VALUES(kClk25mhzFixed), ZRK_NO_VALUES},
    {"clk25khz", "ClockDivider", ZRK_VALUES(kClk25khzFixed), ZRK_NO_VALUES},
};
const size_t kTopChildCount = std::size(kTopChildren);

#undef ZRK_VALUES
#undef ZRK_NO_VALUES

namespace {

// The master clock feeds both dividers; clk25Mhz then drives each processor's clk_in and clk25khz
// its stclk. The row numbers must run in order, which the assertion below checks.
constexpr WiringRow kTopWiringRows[] = {
    linkRow(1, childEnd("masterclock", "clk_out"), childEnd("clk25Mhz", "clk_in")),
    linkRow(2, childEnd("masterclock", "clk_out"), childEnd("clk25khz", "clk_in")),
    linkRow(3, childEnd("clk25Mhz", "clk_out"), childEnd("cpu0", "clk_in")),
    linkRow(4, childEnd("clk25khz", "clk_out"), childEnd("cpu0", "stclk")),
    linkRow(5, childEnd("clk25Mhz", "clk_out"), childEnd("cpu1", "clk_in")),
    linkRow(6, childEnd("clk25khz", "clk_out"), childEnd("cpu1", "stclk")),
};
static_assert(numberedInOrder(kTopWiringRows));
constexpr WiringStep kTopWiringSteps[] = {{1, 1, std::size(kTopWiringRows)}};

}  // namespace

const WiringTable kTopWiring = {kTopWiringRows, std::size(kTopWiringRows), kTopWiringSteps,
                                std::size(kTopWiringSteps)};

loom::ComponentFactory* make_child_factory(const top_child& child) {
    const ComponentTypeRow* type = kPlatformComponentTypes.find(child.type);
    // A type can be in the table without a factory, so both cases are refused here before the
    // pointer is called.
    if (!type || !type->makeFactory)
        throw std::runtime_error(std::string("top child '") + child.instance + "' (" + child.type +
                                 ") has no factory");
    return type->makeFactory();
}

const parameter_value* find_fixed_parameter(const top_child& child, const char* name) {
    for (size_t i = 0; i < child.fixed_count; ++i) {
        if (std::strcmp(child.fixed[i].name, name) == 0) return &child.fixed[i];
    }
    return nullptr;
}

loom::Params child_parameters(const loom::Params& params, const top_child& child) {
    loom::Params share = loom::extractChildProperties(params, child.instance);
    // Assignment replaces a given value while emplace leaves it alone: with cpu0.NUMIRQ=10 and
    // cpu0.SAU=4 given, cpu0 gets NUMIRQ 232 and SAU 4.
    for (size_t i = 0; i < child.fixed_count; ++i) share[child.fixed[i].name] = child.fixed[i].value;
    for (size_t i = 0; i < child.optional_count; ++i)
        share.emplace(child.optional[i].name, child.optional[i].value);
    return share;
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
