/*
 * Names coherency operation codes from a table expanded from the same list as the enum.
 */
#include "bus/dvm/coherency_operation.h"

namespace ACE {
namespace {

constexpr const char* kCoherencyOperationNames[] = {
#define ZRK_COHERENCY_OPERATION(name) #name,
#include "bus/dvm/coherency_operations.def"
#undef ZRK_COHERENCY_OPERATION
};
// An enumerator listed after DebugWrite would make the table longer than the count and stop the
// build.
static_assert(sizeof(kCoherencyOperationNames) / sizeof(kCoherencyOperationNames[0]) ==
              kCoherencyOperationCount);

}  // namespace

const char* coherencyOperationName(uint32_t code) {
    return code < kCoherencyOperationCount ? kCoherencyOperationNames[code] : "<Error>";
}

}  // namespace ACE
