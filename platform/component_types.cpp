#include "platform/component_types.h"

#include "bus/interconnect/bus_decoder_factory.h"
#include "framework/clock/clock_factories.h"
#include "peripherals/catalog/catalog_factories.h"
#include "peripherals/timer/qwell_dual_timer.h"
#include "peripherals/timer/qwell_timer.h"
#include "peripherals/timer/timer_factories.h"
#include "platform/hlx200/hlx200_factory.h"
#include "platform/processor_factory.h"
#include "platform/signal_router.h"
#include "platform/signal_router_factory.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace {

constexpr bool kBuilt = false;
constexpr bool kPending = true;

// clang-format off
constexpr ComponentTypeRow kRows[] = {
    // The top's types.
    {"Processor",                             createProcessorFactory,                                nullptr,                                 kBuilt},
    {"MasterClock",                           loom::createMasterClockFactory,                        nullptr,                                 kBuilt},
    {"ClockDivider",                          loom::createClockDividerFactory,                       nullptr,                                 kBuilt},
    // The HLX-200 and its children's types.
    {"HLX200",                                create_HLX200_factory,                                 isInstanceOf<Component__HLX200>,         kBuilt},
    {"QWELL_Timer",                           create_QWELL_Timer_factory,                            isInstanceOf<Component__QWELL_Timer>,    kBuilt},
    {"QWELL_DualTimer",                       create_QWELL_DualTimer_factory,                        isInstanceOf<Component__QWELL_DualTimer>, kBuilt},
    {"TarnSS_MessageHandlingUnit",            nullptr,                                               nullptr,                                 kPending},
    {"QWELL_Watchdog",                        new_QWELL_Watchdog_ComponentFactory,                   nullptr,                                 kPending},
    {"TQB2_SecureCtrl",                       nullptr,                                               nullptr,                                 kPending},
    {"TarnSS_MemoryProtectionController",     nullptr,                                               nullptr,                                 kPending},
    {"TarnSS_PeripheralProtectionController", new_TarnSS_PeripheralProtectionController_ComponentFactory, nullptr,                            kPending},
    {"PDCM",                                  nullptr,                                               nullptr,                                 kPending},
    {"TarnSS_AccessControlGate",              nullptr,                                               nullptr,                                 kPending},
    {"PPUv0",                                 nullptr,                                               nullptr,                                 kPending},
    {"TarnSS_SystemInfo",                     nullptr,                                               nullptr,                                 kPending},
    {"TarnSS_SystemControl",                  nullptr,                                               nullptr,                                 kPending},
    {"TarnSS_CPUIdentity",                    nullptr,                                               nullptr,                                 kPending},
    {"LabellerIdauSecurity",                  new_LabellerIdauSecurity_ComponentFactory,             nullptr,                                 kPending},
    {"RAMDevice",                             new_RAMDevice_ComponentFactory,                        nullptr,                                 kPending},
    {"QFXBusRouter",                          nullptr,                                               nullptr,                                 kPending},
    {"BusDecoder",                            factoryMaker<qfx::createBusDecoderFactory>,            nullptr,                                 kBuilt},
    {"WarningMemory",                         nullptr,                                               nullptr,                                 kPending},
    {"QFXBusExclusiveSquasher",               nullptr,                                               nullptr,                                 kPending},
    {"QFXBusExclusiveMonitor",                nullptr,                                               nullptr,                                 kPending},
    {"OrGate",                                new_OrGate_ComponentFactory,                           nullptr,                                 kPending},
    {"SignalRouter",                          create_SignalRouter_factory,                           isInstanceOf<Component__SignalRouter>,   kBuilt},
};
// clang-format on

}  // namespace

const ComponentTypeTable kPlatformComponentTypes(kRows);

loom::ComponentFactory* create_HLX200_factory() {
    return new HLX200_ComponentFactoryClass<kPlatformComponentTypes>;
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
