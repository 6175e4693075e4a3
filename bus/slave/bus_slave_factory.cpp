/*
 * Builds a bus slave from its parameters: size and width start at their defaults, a property
 * lookup may replace each, and the width is reduced to a beat size code before construction.
 */
#include "bus/slave/bus_slave_factory.h"

#include "bus/slave/bus_slave.h"
#include "framework/property/property_ref.h"

namespace qfx {

namespace {

constexpr uint32_t kDefaultAccessWidthBytes = 8;

}  // namespace

int32_t widthCodeFor(uint32_t bytes) {
    // Clearing the lowest set bit leaves 0 just for powers of two: 8 & 7 is 0, but 12 & 11 is 8.
    // Zero would pass that test, and __builtin_ctz(0) is undefined.
    if (bytes == 0 || bytes > 16 || (bytes & (bytes - 1)) != 0) return -1;
    return __builtin_ctz(bytes);
}

BusSlave* createBusSlave(const std::string& name, loom::SimulationEngine* context, uint64_t size,
                         int32_t widthCode) {
    return new BusSlave(name, context, size, widthCode);
}

loom::ComponentBase* BusSlaveFactory::instantiate(const std::string& name, loom::SimulationEngine* context,
                                                  const loom::Params& params) {
    uint64_t size = 0;
    loom::getPropertyU64(loom::PropertyRef(params, "size"), size);
    uint32_t width = kDefaultAccessWidthBytes;
    loom::getPropertyUInt32(loom::PropertyRef(params, "max_access_width"), width);
    return createBusSlave(name, context, size, widthCodeFor(width));
}

BusSlaveFactory* createBusSlaveFactory() {
    return new BusSlaveFactory();
}

}  // namespace qfx
