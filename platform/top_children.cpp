#include "platform/top_children.h"

#include "framework/clock/clock_factories.h"
#include "framework/property/property_map.h"
#include "platform/processor_factory.h"

#include <cstring>
#include <iterator>

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

constexpr parameter_value kCpu0Fixed[] = {{"master_id", "0"}, {"NUMIRQ", "232"}};
constexpr parameter_value kCpu1Fixed[] = {{"master_id", "1"}, {"NUMIRQ", "64"}};
constexpr parameter_value kCpuOptional[] = {{"SAU", "8"}, {"INITSVTOR", "268435456"}, {"INITNSVTOR", "0"}};
constexpr parameter_value kClk25mhzFixed[] = {{"mul", "25000000"}, {"div", "1"}};
constexpr parameter_value kClk25khzFixed[] = {{"mul", "25000"}, {"div", "1"}};

}  // namespace

#define ZRK_VALUES(array) array, std::size(array)
#define ZRK_NO_VALUES nullptr, 0

const top_child kTopChildren[] = {
    {"cpu0", createProcessorFactory, ZRK_VALUES(kCpu0Fixed), ZRK_VALUES(kCpuOptional)},
    {"cpu1", createProcessorFactory, ZRK_VALUES(kCpu1Fixed), ZRK_VALUES(kCpuOptional)},
    {"masterclock", loom::createMasterClockFactory, ZRK_NO_VALUES, ZRK_NO_VALUES},
    {"clk25Mhz", loom::createClockDividerFactory, ZRK_VALUES(kClk25mhzFixed), ZRK_NO_VALUES},
    {"clk25khz", loom::createClockDividerFactory, ZRK_VALUES(kClk25khzFixed), ZRK_NO_VALUES},
};
const size_t kTopChildCount = std::size(kTopChildren);

#undef ZRK_VALUES
#undef ZRK_NO_VALUES

const top_connection kTopConnections[] = {
    {"masterclock", "clk_out", "clk25Mhz", "clk_in"}, {"masterclock", "clk_out", "clk25khz", "clk_in"},
    {"clk25Mhz", "clk_out", "cpu0", "clk_in"},        {"clk25khz", "clk_out", "cpu0", "stclk"},
    {"clk25Mhz", "clk_out", "cpu1", "clk_in"},        {"clk25khz", "clk_out", "cpu1", "stclk"},
};
const size_t kTopConnectionCount = std::size(kTopConnections);

const parameter_value* find_fixed_parameter(const top_child& child, const char* name) {
    for (size_t i = 0; i < child.fixed_count; ++i) {
        if (std::strcmp(child.fixed[i].name, name) == 0) return &child.fixed[i];
    }
    return nullptr;
}

loom::Params child_parameters(const loom::Params& params, const top_child& child) {
    loom::Params share = loom::extractChildProperties(params, child.instance);
    for (size_t i = 0; i < child.fixed_count; ++i) share[child.fixed[i].name] = child.fixed[i].value;
    for (size_t i = 0; i < child.optional_count; ++i)
        share.emplace(child.optional[i].name, child.optional[i].value);
    return share;
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
