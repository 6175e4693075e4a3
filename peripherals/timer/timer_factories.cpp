/*
 * Defines the factories for the counter module and both timers from their type rows, and forwards
 * the bus slave's factory under a local name that the timers' child tables can point to.
 */
#include "peripherals/timer/timer_factories.h"

#include "bus/slave/bus_slave_factory.h"
#include "framework/composite/leaf_factory.h"
#include "peripherals/timer/counter_module.h"
#include "peripherals/timer/qwell_dual_timer.h"
#include "peripherals/timer/qwell_timer.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

ZRK_DEFINE_LEAF_FACTORY(CounterModule, Component__CounterModule::kRow)
ZRK_DEFINE_LEAF_FACTORY(QWELL_Timer, Component__QWELL_Timer::kRow)
ZRK_DEFINE_LEAF_FACTORY(QWELL_DualTimer, Component__QWELL_DualTimer::kRow)

loom::ComponentFactory* createTimerBusSlaveFactory() {
    return qfx::createBusSlaveFactory();
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
