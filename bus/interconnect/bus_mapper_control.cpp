/*
 * Defines the control port class from the header's behaviour list.
 */
#include "bus/interconnect/bus_mapper_control.h"

namespace qfx {

ZRK_DEFINE_PORT(QFXBusMapperControl, ZRK_QFX_BUS_MAPPER_CONTROL_PORT, "")

}  // namespace qfx
