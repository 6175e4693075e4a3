/*
 * Gives the bus slave and bus modifier factory creators plain functions with one common return
 * type, so that a child row can name them without including the bus headers.
 */
#include "peripherals/catalog/catalog_child_factories.h"

#include "bus/interconnect/bus_mapper.h"
#include "bus/slave/bus_slave_factory.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS::catalog {

loom::ComponentFactory* busSlaveFactory() {
    return qfx::createBusSlaveFactory();
}

loom::ComponentFactory* busModifierFactory() {
    return qfx::createQFXBusModifierFactory();
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS::catalog
