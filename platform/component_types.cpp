/*
 * Builds the table that links each component type name of the platform to the function making its
 * factory and, where the row has one, to a check of the component's class. The table is then
 * handed as a template argument to the factories of the two composites, the HLX-200 and the board,
 * which are created at the end. Both composites are also rows of the table themselves, so control
 * can pass from the board's factory through the "HLX200" row to the HLX-200's factory, which works
 * over the same rows. Rows with nullptr in the last column, such as "Processor" or "BusDecoder",
 * carry no class check.
 */
#include "platform/component_types.h"

#include "bus/bridge/idau_factory.h"
#include "bus/exclusive/bus_router.h"
#include "bus/exclusive/exclusive_monitor_component.h"
#include "bus/exclusive/exclusive_squasher.h"
#include "bus/exclusive/warning_memory.h"
#include "bus/interconnect/bus_decoder_factory.h"
#include "dma/controller/uvo_dmac_factory.h"
#include "framework/clock/clock_factories.h"
#include "hostio/bridges/vio_bridge.h"
#include "hostio/bridges/vio_bridge_factory.h"
#include "hostio/bridges/vsi_bridge.h"
#include "hostio/bridges/vsi_bridge_factory.h"
#include "hostio/bridges/vsocket_bridge.h"
#include "hostio/bridges/vsocket_bridge_factory.h"
#include "hostio/display/tqb2_audio.h"
#include "hostio/display/tqb2_lcd.h"
#include "hostio/display/tqb2_touchscreen.h"
#include "hostio/panel/tqb2_visualisation.h"
#include "hostio/terminal/telnet_terminal_factory.h"
#include "net/bridge/host_bridge_factory.h"
#include "net/smsc/smsc_factory.h"
#include "peripherals/catalog/catalog_factories.h"
#include "peripherals/fpga/fpga_sysctrl.h"
#include "peripherals/gpio/qwell_gpio.h"
#include "peripherals/gpio_fixture/gpio_connection_test.h"
#include "peripherals/dmac/bd417_dmac.h"
#include "peripherals/logic/or_gate.h"
#include "peripherals/memory/ram_device.h"
#include "peripherals/power/pdcm_factory.h"
#include "peripherals/power/ppu_v0_factory.h"
#include "peripherals/protection/labeller_idau_security.h"
#include "peripherals/protection/security_modifier.h"
#include "peripherals/protection/tarnss_ppc.h"
#include "peripherals/security/tarnss_acg.h"
#include "peripherals/security/tarnss_mpc.h"
#include "peripherals/securectrl/tqb2_securectrl.h"
#include "peripherals/sysctrl/qwell_sysctrl.h"
#include "peripherals/ssp/bs223_ssp_tqb2.h"
#include "peripherals/sysregs/tarnss_cpu_identity.h"
#include "peripherals/sysregs/tarnss_message_handling_unit.h"
#include "peripherals/sysregs/tarnss_system_control.h"
#include "peripherals/sysregs/tarnss_system_info.h"
#include "peripherals/tavi/tavi_dualtimer.h"
#include "peripherals/timer/qwell_dual_timer.h"
#include "peripherals/timer/qwell_timer.h"
#include "peripherals/timer/timer_factories.h"
#include "peripherals/uart/qwell_uart.h"
#include "peripherals/vga/tqb2_vga.h"
#include "peripherals/watchdog/qwell_watchdog.h"
#include "platform/board/board_factory.h"
#include "platform/hlx200/hlx200_factory.h"
#include "platform/processor_factory.h"
#include "platform/signal_router.h"
#include "platform/signal_router_factory.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace {

// clang-format off
constexpr ComponentTypeRow kRows[] = {
    // The top's types.
    {"Processor",                             createProcessorFactory,                                nullptr},
    {"MasterClock",                           loom::createMasterClockFactory,                        nullptr},
    {"ClockDivider",                          loom::createClockDividerFactory,                       nullptr},
    {"IDAU",                                  factoryMaker<qfx::createIDAUFactory>,                  isInstanceOf<qfx::IDAU<256>>},
    // The HLX-200 and its children's types.
    {"HLX200",                                create_HLX200_factory,                                 isInstanceOf<Component__HLX200>},
    {"QWELL_Timer",                           create_QWELL_Timer_factory,                            isInstanceOf<Component__QWELL_Timer>},
    {"QWELL_DualTimer",                       create_QWELL_DualTimer_factory,                        isInstanceOf<Component__QWELL_DualTimer>},
    {"TarnSS_MessageHandlingUnit",            create_TarnSS_MessageHandlingUnit_factory,             isInstanceOf<Component__TarnSS_MessageHandlingUnit>},
    {"QWELL_Watchdog",                        new_QWELL_Watchdog_ComponentFactory,                   isInstanceOf<Component__QWELL_Watchdog>},
    {"TQB2_SecureCtrl",                       create_TQB2_SecureCtrl_factory,                        isInstanceOf<Component__TQB2_SecureCtrl>},
    {"TarnSS_MemoryProtectionController",     create_TarnSS_MemoryProtectionController_factory,      isInstanceOf<Component__TarnSS_MemoryProtectionController>},
    {"TarnSS_PeripheralProtectionController", new_TarnSS_PeripheralProtectionController_ComponentFactory, isInstanceOf<Component__TarnSS_PeripheralProtectionController>},
    {"PDCM",                                  factoryMaker<create_PDCM_factory>,                     isInstanceOf<PDCM::PDCM>},
    {"TarnSS_AccessControlGate",              create_TarnSS_AccessControlGate_factory,               isInstanceOf<Component__TarnSS_AccessControlGate>},
    {"PPUv0",                                 factoryMaker<create_PPUv0_factory>,                    isInstanceOf<PPUv0NS::PPUv0>},
    {"TarnSS_SystemInfo",                     create_TarnSS_SystemInfo_factory,                      isInstanceOf<Component__TarnSS_SystemInfo>},
    {"TarnSS_SystemControl",                  create_TarnSS_SystemControl_factory,                   isInstanceOf<Component__TarnSS_SystemControl>},
    {"TarnSS_CPUIdentity",                    create_TarnSS_CPUIdentity_factory,                     isInstanceOf<Component__TarnSS_CPUIdentity>},
    {"LabellerIdauSecurity",                  new_LabellerIdauSecurity_ComponentFactory,             isInstanceOf<Component__LabellerIdauSecurity>},
    {"RAMDevice",                             new_RAMDevice_ComponentFactory,                        isInstanceOf<Component__RAMDevice>},
    {"QFXBusRouter",                          qfx::createQFXBusRouterFactory,                        isInstanceOf<qfx::Component__QFXBusRouter>},
    {"BusDecoder",                            factoryMaker<qfx::createBusDecoderFactory>,            nullptr},
    {"WarningMemory",                         factoryMaker<WarningMemory_NS::createWarningMemoryFactory>, nullptr},
    {"QFXBusExclusiveSquasher",               qfx::createQFXBusExclusiveSquasherFactory,             isInstanceOf<qfx::Component__QFXBusExclusiveSquasher>},
    {"QFXBusExclusiveMonitor",                factoryMaker<qfx::createQFXBusExclusiveMonitorFactory>, nullptr},
    {"OrGate",                                new_OrGate_ComponentFactory,                           isInstanceOf<Component__OrGate>},
    {"SignalRouter",                          create_SignalRouter_factory,                           isInstanceOf<Component__SignalRouter>},
    // The board and the types only its children have.
    {"ZRK_TQB2_UVO",                          new_ZRK_TQB2_UVO_ComponentFactory,                     isInstanceOf<Component__ZRK_TQB2_UVO>},
    {"uvo_dmac",                              create_uvo_dmac_factory,                               nullptr},
    {"QWELL_UART",                            new_QWELL_UART_ComponentFactory,                       isInstanceOf<Component__QWELL_UART>},
    {"QWELL_GPIO",                            new_QWELL_GPIO_ComponentFactory,                       isInstanceOf<Component__QWELL_GPIO>},
    {"QWELL_SysCtrl",                         new_QWELL_SysCtrl_ComponentFactory,                    isInstanceOf<Component__QWELL_SysCtrl>},
    {"TQB2_VGA",                              new_TQB2_VGA_ComponentFactory,                         isInstanceOf<Component__TQB2_VGA>},
    {"TAVI_DualTimer",                        create_TAVI_DualTimer_factory,                         isInstanceOf<Component__TAVI_DualTimer>},
    {"FPGA_SysCtrl",                          create_FPGA_SysCtrl_factory,                           isInstanceOf<Component__FPGA_SysCtrl>},
    {"GPIO_Connection_Test",                  new_GPIO_Connection_Test_ComponentFactory,             isInstanceOf<Component__GPIO_Connection_Test>},
    {"SecurityModifier",                      new_SecurityModifier_ComponentFactory,                 isInstanceOf<Component__SecurityModifier>},
    {"SMSC_91C111",                           makeSMSCFactory,                                       nullptr},
    {"HostBridge",                            makeHostBridgeComponentFactory,                        nullptr},
    {"TelnetTerminal",                        makeTelnetTerminalFactory,                             nullptr},
    {"TQB2_Audio",                            makeTQB2AudioFactory,                                  isInstanceOf<Component__TQB2_Audio>},
    {"TQB2_TouchScreen",                      makeTQB2TouchScreenFactory,                            isInstanceOf<Component__TQB2_TouchScreen>},
    {"TQB2_Visualisation",                    makeTQB2VisualisationFactory,                          isInstanceOf<Component__TQB2_Visualisation>},
    {"TQB2_LCD",                              makeTQB2LCDFactory,                                    isInstanceOf<Component__TQB2_LCD>},
    {"BS223_SSP_TQB2",                        create_BS223_SSP_TQB2_factory,                         isInstanceOf<Component__BS223_SSP_TQB2>},
    {"BD417_DMAC",                            new_BD417_DMAC_ComponentFactory,                       isInstanceOf<Component__BD417_DMAC>},
    {"VSocketBridge",                         KPX::makeVSocketBridgeFactory,                         isInstanceOf<KPX::VSocketBridge>},
    {"VIOBridge",                             KPX::makeVIOBridgeFactory,                             isInstanceOf<KPX::VIO_Bridge>},
    {"VSIBridge",                             KPX::makeVSIBridgeFactory,                             isInstanceOf<KPX::VSI_Bridge>},
};
// clang-format on

}  // namespace

// Makes the rows, which are private to this source file, available to the rest of the platform.
// The definition is circular on purpose: the table holds create_HLX200_factory and
// new_ZRK_TQB2_UVO_ComponentFactory, and both create classes bound to the table. That works
// because a row needs just the address of a maker, already declared in the header, and the
// template arguments refer to this object without reading its contents at compile time. The object
// must keep its static storage and its extern declaration, since it serves as a template argument.
// A new component type is added as a row in kRows, with no change here.
const ComponentTypeTable kPlatformComponentTypes(kRows);

// This is the maker that the "HLX200" row points to, and it can also be called directly through
// the header. It takes no arguments because the table is fixed in the factory's type at compile
// time, which lets it fit the same column as the makers of the simple components. Each call
// creates a separate factory, so two callers do not share one and each has its own to release. The
// board has a child hlx200 of this type, so its factory is reached from the board's as well as
// from outside.
loom::ComponentFactory* create_HLX200_factory() {
    // The class template is instantiated here, so its full definition from hlx200_factory.h is
    // needed in this file, while callers see just the base class loom::ComponentFactory. An error
    // in the template for this table therefore shows up when this file is compiled. The table is
    // bound by reference, so the factory has to be used while kPlatformComponentTypes exists,
    // which is until static objects are destroyed at exit.
    return new HLX200_ComponentFactoryClass<kPlatformComponentTypes>;
}

// Maker of the "ZRK_TQB2_UVO" row and the board's counterpart of create_HLX200_factory. Because
// both composites use one table, a type name stands for the same maker in either of them: the
// "RAMDevice" row, listed with the HLX-200's types, also serves the board's stub memories such as
// stub0. A changed row thus affects both composites, and a type used by both needs just one row.
// Giving one composite a different maker for a name would take a second table and a different
// template argument here.
loom::ComponentFactory* new_ZRK_TQB2_UVO_ComponentFactory() {
    // The returned pointer converts from the board's factory class to its base, so a caller deals
    // with the board as with any other component type. Plain new reports a failed allocation by
    // throwing, so there is no null result to test for here.
    return new ZRK_TQB2_UVO_ComponentFactoryClass<kPlatformComponentTypes>;
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
