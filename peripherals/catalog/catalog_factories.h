// The factories of the peripherals, security and DMA types, each new and
// owned by the caller, who releases it after use. Their entry lists are
// complete now; instantiate throws std::runtime_error naming the type until
// the type's component class is built.
#pragma once

#include "debug/core/component_factory.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

loom::ComponentFactory* new_QWELL_GPIO_ComponentFactory();
loom::ComponentFactory* new_GPIO_Connection_Test_ComponentFactory();
loom::ComponentFactory* new_GPIO_Port_Transfer_ComponentFactory();
loom::ComponentFactory* new_GPIO1_Connection_Test_ComponentFactory();
loom::ComponentFactory* new_RAMDevice_ComponentFactory();
loom::ComponentFactory* new_QWELL_UART_ComponentFactory();
loom::ComponentFactory* new_TQB2_VGA_ComponentFactory();
loom::ComponentFactory* new_TarnSS_PeripheralProtectionController_ComponentFactory();
loom::ComponentFactory* new_QWELL_SysCtrl_ComponentFactory();
loom::ComponentFactory* new_QWELL_Watchdog_ComponentFactory();
loom::ComponentFactory* new_OrGate_ComponentFactory();
loom::ComponentFactory* new_BD417_DMAC_ComponentFactory();
loom::ComponentFactory* new_LabellerIdauSecurity_ComponentFactory();
loom::ComponentFactory* new_SecurityModifier_ComponentFactory();

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
