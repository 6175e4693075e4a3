/*
 * Describes the clock divider and its two parameters, and builds dividers from a parameter set.
 * The description is shared by every factory object, while the ratio is read afresh for each
 * divider.
 */
#include "framework/clock/clock_divider_factory.h"

#include <cstdint>
#include <limits>

#include "framework/clock/clock_divider.h"
#include "framework/clock/clock_factories.h"
#include "framework/property/property_ref.h"

namespace loom {

namespace {

// Both ends of the range are all-ones 64-bit values read as signed.
constexpr int64_t kAllOnes = static_cast<int64_t>(std::numeric_limits<uint64_t>::max());

const char* const kDescription =
    "A ClockDivider is a library component that takes a ClockSignal on its input port (which could come from "
    "the "
    "output of a MasterClock, or from another ClockDivider), and generates a new ClockSignal on its output "
    "port, "
    "representing a clock frequency that is related to the input clock by the ratio of the multiply and "
    "divide "
    "parameters.";

// The outcome of the lookup is not examined: the value starts at 1 and stays so unless the
// property overwrites it.
unsigned long readRatioTerm(const Params& params, const char* key) {
    unsigned long value = 1;
    getPropertyULong(PropertyRef(params, key), value);
    return value;
}

}  // namespace

void ClockDividerFactory::ThisTargetInfo::describe() {
    setInfo("ClockDivider", kDescription, nullptr);
    addIntParameter(
        "mul", 0, kAllOnes, 1, false,
        "Clock Rate Multiplier. This parameter is not exposed via QEDI and can only be set in TALQ");
    addIntParameter("div", 0, kAllOnes, 1, false,
                    "Clock Rate Divider. This parameter is not exposed via QEDI and can only be set in TALQ");
}

ClockDividerFactory::ThisTargetInfo& ClockDividerFactory::targetInfo() {
    // Built on the first call, which the language makes thread-safe, and kept until the program
    // exits, so references to it stay valid.
    static ThisTargetInfo info;
    return info;
}

ComponentBase* ClockDividerFactory::instantiate(const std::string& name, SimulationEngine* engine,
                                                const Params& params) {
    // Values pass through unchecked, since ClockDivider::setRate deals with a zero "div". With
    // "mul" 3 and no "div" the ratio is 3 / 1.
    return new ClockDivider(name, engine, readRatioTerm(params, "mul"), readRatioTerm(params, "div"));
}

ComponentFactory* createClockDividerFactory() {
    return new ClockDividerFactory;
}

}  // namespace loom
