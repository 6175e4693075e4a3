// The constructors of the catalogue's types that are built in higher
// peripheral folders: declared here, defined beside each component class,
// so that the rows name them without including the classes.
#pragma once

#include "debug/core/params.h"

namespace loom {
class ComponentBase;
class SimulationEngine;
}  // namespace loom

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS::catalog {

using CatalogConstructor = loom::ComponentBase*(const char* name, loom::SimulationEngine* engine,
                                                const loom::Params& params);

CatalogConstructor construct_QWELL_UART;
CatalogConstructor construct_QWELL_GPIO;
CatalogConstructor construct_GPIO_Connection_Test;
CatalogConstructor construct_GPIO_Port_Transfer;
CatalogConstructor construct_GPIO1_Connection_Test;
CatalogConstructor construct_RAMDevice;
CatalogConstructor construct_TQB2_VGA;
CatalogConstructor construct_QWELL_SysCtrl;
CatalogConstructor construct_QWELL_Watchdog;
CatalogConstructor construct_OrGate;
CatalogConstructor construct_TarnSS_PeripheralProtectionController;
CatalogConstructor construct_LabellerIdauSecurity;
CatalogConstructor construct_SecurityModifier;
CatalogConstructor construct_BD417_DMAC;

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS::catalog
