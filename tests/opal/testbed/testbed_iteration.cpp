// The testbed's trace source ITERATION, which debuggers see as an event
// source of its instance.
#include "tests/opal/testbed/testbed_component.h"

namespace opal_testbed {

namespace {

// Lays out the ITERATION event once and then fires events in that layout from the component's
// state. The arguments of the fire call follow the order and sizes of the added fields, so the two
// methods must change together. PHASE is the third field added, hence its index 2.
enum IterationField : int32_t { kPhaseField = 2 };

constexpr int32_t kUnsignedType = QTX::v1::kFieldUnsigned;

}  // namespace

void TestbedComponent::describeTrace() {
    iteration_.addField("COUNT", "Iterations so far.", kUnsignedType, 4, 0);
    iteration_.addField("PC", "Program counter after the iteration.", kUnsignedType, 8, 0);
    iteration_.addField("PHASE", "Whether COUNT is even or odd.", QTX::v1::kFieldEnum, 1, 0);
    iteration_.addEnumElement(kPhaseField, 0, "EVEN");
    iteration_.addEnumElement(kPhaseField, 1, "ODD");
    iteration_.addField("DIGEST", "COUNT, then its complement, 8 bytes each.", kUnsignedType, 16, 0);
    trace_.addEventSource(&iteration_);
    trace_.attachOpalInstance(instance_.get());
}

void TestbedComponent::fireIteration() {
    const uint64_t count = state_.count;
    // COUNT takes only the low 32 bits, while DIGEST carries all 64 and their complement as the
    // last two arguments. A count of 5 gives PHASE 1, ODD.
    iteration_.fire(static_cast<uint32_t>(count), state_.pc, static_cast<uint8_t>(count & 1), count, ~count);
}

}  // namespace opal_testbed
