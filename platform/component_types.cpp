#include "platform/component_types.h"

#include "bus/exclusive/bus_router.h"
#include "bus/exclusive/exclusive_monitor_component.h"
#include "bus/exclusive/exclusive_squasher.h"
#include "bus/exclusive/warning_memory.h"
#include "bus/interconnect/bus_decoder_factory.h"
#include "framework/clock/clock_factories.h"
#include "peripherals/catalog/catalog_factories.h"
#include "peripherals/logic/or_gate.h"
#include "peripherals/memory/ram_device.h"
#include "peripherals/power/pdcm_factory.h"
#include "peripherals/power/ppu_v0_factory.h"
#include "peripherals/protection/labeller_idau_security.h"
#include "peripherals/protection/tarnss_ppc.h"
#include "peripherals/security/tarnss_acg.h"
#include "peripherals/security/tarnss_mpc.h"
#include "peripherals/securectrl/tqb2_securectrl.h"
#include "peripherals/sysregs/tarnss_cpu_identity.h"
#include "peripherals/sysregs/tarnss_message_handling_unit.h"
#include "peripherals/sysregs/tarnss_system_control.h"
#include "peripherals/sysregs/tarnss_system_info.h"
#include "peripherals/timer/qwell_dual_timer.h"
#include "peripherals/timer/qwell_timer.h"
#include "peripherals/timer/timer_factories.h"
#include "peripherals/watchdog/qwell_watchdog.h"
#include "platform/hlx200/hlx200_factory.h"
#include "platform/processor_factory.h"
#include "platform/signal_router.h"
#include "platform/signal_router_factory.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace {

constexpr bool kBuilt = false;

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
    {"TarnSS_MessageHandlingUnit",            create_TarnSS_MessageHandlingUnit_factory,             isInstanceOf<Component__TarnSS_MessageHandlingUnit>, kBuilt},
    {"QWELL_Watchdog",                        new_QWELL_Watchdog_ComponentFactory,                   isInstanceOf<Component__QWELL_Watchdog>,  kBuilt},
    {"TQB2_SecureCtrl",                       create_TQB2_SecureCtrl_factory,                        isInstanceOf<Component__TQB2_SecureCtrl>, kBuilt},
    {"TarnSS_MemoryProtectionController",     create_TarnSS_MemoryProtectionController_factory,      isInstanceOf<Component__TarnSS_MemoryProtectionController>, kBuilt},
    {"TarnSS_PeripheralProtectionController", new_TarnSS_PeripheralProtectionController_ComponentFactory, isInstanceOf<Component__TarnSS_PeripheralProtectionController>, kBuilt},
    {"PDCM",                                  factoryMaker<create_PDCM_factory>,                     isInstanceOf<PDCM::PDCM>,                kBuilt},
    {"TarnSS_AccessControlGate",              create_TarnSS_AccessControlGate_factory,               isInstanceOf<Component__TarnSS_AccessControlGate>, kBuilt},
    {"PPUv0",                                 factoryMaker<create_PPUv0_factory>,                    isInstanceOf<PPUv0NS::PPUv0>,            kBuilt},
    {"TarnSS_SystemInfo",                     create_TarnSS_SystemInfo_factory,                      isInstanceOf<Component__TarnSS_SystemInfo>, kBuilt},
    {"TarnSS_SystemControl",                  create_TarnSS_SystemControl_factory,                   isInstanceOf<Component__TarnSS_SystemControl>, kBuilt},
    {"TarnSS_CPUIdentity",                    create_TarnSS_CPUIdentity_factory,                     isInstanceOf<Component__TarnSS_CPUIdentity>, kBuilt},
    {"LabellerIdauSecurity",                  new_LabellerIdauSecurity_ComponentFactory,             isInstanceOf<Component__LabellerIdauSecurity>, kBuilt},
    {"RAMDevice",                             new_RAMDevice_ComponentFactory,                        isInstanceOf<Component__RAMDevice>,       kBuilt},
    {"QFXBusRouter",                          qfx::createQFXBusRouterFactory,                        isInstanceOf<qfx::Component__QFXBusRouter>, kBuilt},
    {"BusDecoder",                            factoryMaker<qfx::createBusDecoderFactory>,            nullptr,                                 kBuilt},
    {"WarningMemory",                         factoryMaker<WarningMemory_NS::createWarningMemoryFactory>, nullptr,                                 kBuilt},
    {"QFXBusExclusiveSquasher",               qfx::createQFXBusExclusiveSquasherFactory,             isInstanceOf<qfx::Component__QFXBusExclusiveSquasher>, kBuilt},
    {"QFXBusExclusiveMonitor",                factoryMaker<qfx::createQFXBusExclusiveMonitorFactory>, nullptr,                                 kBuilt},
    {"OrGate",                                new_OrGate_ComponentFactory,                           isInstanceOf<Component__OrGate>,          kBuilt},
    {"SignalRouter",                          create_SignalRouter_factory,                           isInstanceOf<Component__SignalRouter>,   kBuilt},
};
// clang-format on

}  // namespace

const ComponentTypeTable kPlatformComponentTypes(kRows);

loom::ComponentFactory* create_HLX200_factory() {
    return new HLX200_ComponentFactoryClass<kPlatformComponentTypes>;
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
