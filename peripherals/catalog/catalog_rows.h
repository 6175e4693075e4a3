// The rows of the peripherals, security and DMA types for the shared
// generated factory. A type's row gets its constructor when its component
// class is built; until then creating the type throws.
#pragma once

#include "framework/generated/generated_type_row.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS::catalog {

extern const loom::GeneratedTypeRow kQWELL_GPIO;
extern const loom::GeneratedTypeRow kGPIO_Connection_Test;
extern const loom::GeneratedTypeRow kGPIO_Port_Transfer;
extern const loom::GeneratedTypeRow kGPIO1_Connection_Test;
extern const loom::GeneratedTypeRow kRAMDevice;
extern const loom::GeneratedTypeRow kQWELL_UART;
extern const loom::GeneratedTypeRow kTQB2_VGA;
extern const loom::GeneratedTypeRow kTarnSS_PeripheralProtectionController;
extern const loom::GeneratedTypeRow kQWELL_SysCtrl;
extern const loom::GeneratedTypeRow kQWELL_Watchdog;
extern const loom::GeneratedTypeRow kOrGate;
extern const loom::GeneratedTypeRow kBD417_DMAC;
extern const loom::GeneratedTypeRow kLabellerIdauSecurity;
extern const loom::GeneratedTypeRow kSecurityModifier;

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS::catalog
