/*
 * Defines the child rows of the top and the values it passes down, and answers which of those
 * values are constants. Numbers are turned into decimal text at compile time, the attribution
 * unit's values are generated from a region list by macros, and each filtered row ties an instance
 * to its filter and its values. fixedChildValue searches the same rows, so what it reports cannot
 * drift from what they hold.
 */
#include "platform/top/top_children.h"

#include <array>
#include <cstdint>

#include "platform/top/top_filters.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace top {
namespace {

// `Value` as decimal text, for the values a child receives in its map.
template <uint64_t Value>
struct DecimalText {
    // Collects the digits lowest first and then reverses them: 25 is gathered as '5', '2' and
    // stored as "25". A 64-bit value has at most 20 digits, so the 21st element, zeroed with the
    // rest, ends the string.
    static constexpr std::array<char, 21> make() {
        std::array<char, 21> digits{};
        char reversed[20] = {};
        size_t count = 0;
        uint64_t rest = Value;
        // Testing after the first digit gives 0 the text "0" instead of an empty string.
        do {
            reversed[count++] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
        for (size_t i = 0; i < count; ++i) digits[i] = reversed[count - 1 - i];
        return digits;
    }
    static constexpr std::array<char, 21> text = make();
};

constexpr loom::PassedValue kCpu0Values[] = {constantValue("master_id", "0"), constantValue("NUMIRQ", "232")};
constexpr loom::PassedValue kCpu1Values[] = {constantValue("master_id", "1"), constantValue("NUMIRQ", "64")};
constexpr loom::PassedValue kBoardValues[] = {
    constantValue("cpu_name", "Tessel-Z44 TQB2"),
    constantValue("SCC_ID.AN", DecimalText<0x1EE>::text.data()),
    forwardedValue("NSC_CFG_0", "NSC_CFG_0"),
    forwardedValue("NSC_CFG_1", "NSC_CFG_1"),
};

// clang-format off
#define ZRK_REGION_KEY(n, key) "IDAU_REGION" #n "." #key
// The word SET or FORWARD in a region row is pasted onto the macro name and picks one of these
// two: a constant, or the name of the top's parameter to follow.
#define ZRK_IDAU_NSC_VALUE_SET(n, nsc) constantValue(ZRK_REGION_KEY(n, NSC), #nsc)
#define ZRK_IDAU_NSC_VALUE_FORWARD(n, nsc) forwardedValue(ZRK_REGION_KEY(n, NSC), #nsc)
#define ZRK_IDAU_REGION(n, baddr, laddr, enable, nscKind, nsc)              \
    constantValue(ZRK_REGION_KEY(n, BADDR), DecimalText<baddr>::text.data()), \
    constantValue(ZRK_REGION_KEY(n, ENABLE), #enable),                      \
    constantValue(ZRK_REGION_KEY(n, LADDR), DecimalText<laddr>::text.data()), \
    ZRK_IDAU_NSC_VALUE_##nscKind(n, nsc),
#define ZRK_IDAU_EXEMPT(n, exempt) constantValue(ZRK_REGION_KEY(n, EXEMPT), #exempt),
constexpr loom::PassedValue kIdauValues[] = {
#include "platform/top/top_idau_regions.def"
};
#undef ZRK_IDAU_EXEMPT
#undef ZRK_IDAU_REGION
#undef ZRK_IDAU_NSC_VALUE_FORWARD
#undef ZRK_IDAU_NSC_VALUE_SET
#undef ZRK_REGION_KEY
// clang-format on
static_assert(std::size(kIdauValues) == kIdauRegionEntryCount);

constexpr loom::PassedValue kClk25MhzValues[] = {constantValue("mul", "25000000"), constantValue("div", "1")};
constexpr loom::PassedValue kClk25khzValues[] = {constantValue("mul", "25000"), constantValue("div", "1")};

}  // namespace

// clang-format off
const TypedChildRow kChildren[kChildCount] = {
    unfilteredChild("cpu_busdecoder", "BusDecoder"),
    filteredChild<ParameterFilter_cpu0_of_VELKTesselZ44JXT_to_ZRK_TQB2_Tessel_Z44_UVO>("cpu0", "Processor", kCpu0Values),
    filteredChild<ParameterFilter_cpu1_of_VELKTesselZ44JXT_to_ZRK_TQB2_Tessel_Z44_UVO>("cpu1", "Processor", kCpu1Values),
    filteredChild<ParameterFilter_zrk_tqb2_of_ZRK_TQB2_UVO_to_ZRK_TQB2_Tessel_Z44_UVO>("zrk_tqb2", "ZRK_TQB2_UVO", kBoardValues),
    filteredChild<ParameterFilter_idau_of_IDAU_to_ZRK_TQB2_Tessel_Z44_UVO>("idau", "IDAU", kIdauValues),
    unfilteredChild("masterclock", "MasterClock"),
    filteredChild<ParameterFilter_clk25Mhz_of_ClockDivider_to_ZRK_TQB2_Tessel_Z44_UVO>("clk25Mhz", "ClockDivider", kClk25MhzValues),
    filteredChild<ParameterFilter_clk25khz_of_ClockDivider_to_ZRK_TQB2_Tessel_Z44_UVO>("clk25khz", "ClockDivider", kClk25khzValues),
};
// clang-format on

const char* fixedChildValue(const std::string& path) {
    for (const TypedChildRow& child : kChildren) {
        const std::string prefix = std::string(child.instanceName) + ".";
        // Only the instance prefix is cut off, so keys with dots of their own still match:
        // "cpu0.NUMIRQ" leaves "NUMIRQ" and returns "232".
        if (path.compare(0, prefix.size(), prefix) != 0) continue;
        for (uint32_t v = 0; v < child.passedValueCount; ++v) {
            const loom::PassedValue& value = child.passedValues[v];
            // A forwarded value has no constant and is skipped, so its key ends in null.
            if (value.constant && path.compare(prefix.size(), std::string::npos, value.key) == 0)
                return value.constant;
        }
    }
    return nullptr;
}

}  // namespace top
}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
