#include "peripherals/timer/timer_factories.h"

#include "framework/generated/component_factory_base.h"
#include "peripherals/timer/counter_module.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

ZRK_GENERATED_FACTORY_CLASS(CounterModule, Component__CounterModule::kRow)

loom::ComponentFactory* create_CounterModule_factory() {
    return new CounterModule_ComponentFactoryClass;
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
