/*
 * Ties each peripheral, security and DMA type to its catalogue row, one macro line per type, to
 * provide the factory functions declared in catalog_factories.h. The details of a type live in its
 * row in catalog_rows.h, so a change to a type belongs there and not here.
 */
#include "peripherals/catalog/catalog_factories.h"

#include "framework/generated/component_factory_base.h"
#include "peripherals/catalog/catalog_rows.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

// The first argument is the bare type name, which has to agree with the name inside the matching
// new_..._ComponentFactory declaration; the second is the row that describes the type. A new type
// needs a row, a line here and a declaration in the header.
ZRK_DEFINE_GENERATED_FACTORY(QWELL_GPIO, catalog::kQWELL_GPIO)
ZRK_DEFINE_GENERATED_FACTORY(GPIO_Connection_Test, catalog::kGPIO_Connection_Test)
ZRK_DEFINE_GENERATED_FACTORY(GPIO_Port_Transfer, catalog::kGPIO_Port_Transfer)
ZRK_DEFINE_GENERATED_FACTORY(GPIO1_Connection_Test, catalog::kGPIO1_Connection_Test)
ZRK_DEFINE_GENERATED_FACTORY(RAMDevice, catalog::kRAMDevice)
ZRK_DEFINE_GENERATED_FACTORY(QWELL_UART, catalog::kQWELL_UART)
ZRK_DEFINE_GENERATED_FACTORY(TQB2_VGA, catalog::kTQB2_VGA)
ZRK_DEFINE_GENERATED_FACTORY(TarnSS_PeripheralProtectionController,
                             catalog::kTarnSS_PeripheralProtectionController)
ZRK_DEFINE_GENERATED_FACTORY(QWELL_SysCtrl, catalog::kQWELL_SysCtrl)
ZRK_DEFINE_GENERATED_FACTORY(QWELL_Watchdog, catalog::kQWELL_Watchdog)
ZRK_DEFINE_GENERATED_FACTORY(OrGate, catalog::kOrGate)
ZRK_DEFINE_GENERATED_FACTORY(BD417_DMAC, catalog::kBD417_DMAC)
ZRK_DEFINE_GENERATED_FACTORY(LabellerIdauSecurity, catalog::kLabellerIdauSecurity)
ZRK_DEFINE_GENERATED_FACTORY(SecurityModifier, catalog::kSecurityModifier)

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
