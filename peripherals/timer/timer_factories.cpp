#include "peripherals/timer/timer_factories.h"

#include "bus/slave/bus_slave_factory.h"
#include "framework/generated/component_factory_base.h"
#include "peripherals/timer/counter_module.h"
#include "peripherals/timer/qwell_dual_timer.h"
#include "peripherals/timer/qwell_timer.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

ZRK_GENERATED_FACTORY_CLASS(CounterModule, Component__CounterModule::kRow)
ZRK_GENERATED_FACTORY_CLASS(QWELL_Timer, Component__QWELL_Timer::kRow)
ZRK_GENERATED_FACTORY_CLASS(QWELL_DualTimer, Component__QWELL_DualTimer::kRow)

loom::ComponentFactory* create_CounterModule_factory() {
    return new CounterModule_ComponentFactoryClass;
}

loom::ComponentFactory* create_QWELL_Timer_factory() {
    return new QWELL_Timer_ComponentFactoryClass;
}

loom::ComponentFactory* create_QWELL_DualTimer_factory() {
    return new QWELL_DualTimer_ComponentFactoryClass;
}

loom::ComponentFactory* createTimerBusSlaveFactory() {
    return qfx::createBusSlaveFactory();
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
