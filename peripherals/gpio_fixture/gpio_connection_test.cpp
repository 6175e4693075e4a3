/*
 * Assembles two child components and wires them to its own ports, binding no behaviour itself. The
 * constructor creates the children, publishes the outer ports and then connects inputs to children
 * and children to outputs, finding each child port by its name. GPIO values therefore pass
 * straight to the children, which do all the decoding and driving.
 */
#include "peripherals/gpio_fixture/gpio_connection_test.h"

#include <string>

#include "peripherals/catalog/catalog_constructors.h"
#include "peripherals/catalog/catalog_rows.h"
#include "peripherals/gpio_fixture/gpio_fixture_ports.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace {

// The values index the catalog row's `children`, so their order must match the order of the
// children there.
enum ConnectionTestChild { PORT_TRANSFER, GPIO1_TEST };

// The port transfer's lines that leave the fixture.
constexpr uint32_t kWarmResetLine = 10;
constexpr uint32_t kCpuHaltLine = 14;
constexpr uint32_t kNmiLine = 15;

// Builds the name of one element of a port array: "GPIO_out_port" and 10 give "GPIO_out_port[10]".
std::string element(const char* array, uint32_t index) {
    return std::string(array) + "[" + std::to_string(index) + "]";
}

}  // namespace

const loom::LeafDescription Component__GPIO_Connection_Test::kLeaf = {
    &catalog::kGPIO_Connection_Test, {}, nullptr, 0, nullptr, 0, &kGpioConnectionTestPorts};

loom::ComponentBase* catalog::construct_GPIO_Connection_Test(const char* name, loom::SimulationEngine* engine,
                                                             const loom::Params& params) {
    return loom::constructGenerated<Component__GPIO_Connection_Test>(name, engine, params);
}

Component__GPIO_Connection_Test::Component__GPIO_Connection_Test(const char* qualifiedName,
                                                                 loom::SimulationEngine* engine,
                                                                 const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf) {
    // Each child's enable is the container's, whatever its own map holds.
    loom::ComponentBase* transfer = createChild(catalog::kGPIO_Connection_Test.children[PORT_TRANSFER]);
    loom::ComponentBase* gpio1Test = createChild(catalog::kGPIO_Connection_Test.children[GPIO1_TEST]);

    publishSlavePort("GPIO0_Out", &GPIO0_Out);
    publishSlavePort("GPIO1_Out", &GPIO1_Out);
    publishSlavePort("GPIO2_Out", &GPIO2_Out);
    publishSlavePort("GPIO3_Out", &GPIO3_Out);
    publishMasterPort("warm_reset_test", &warm_reset_test);
    publishMasterPort("cpu_halt_test", &cpu_halt_test);
    publishMasterPort("ext_nmi_test", &ext_nmi_test);
    for (uint32_t i = 0; i < kIrqLines; ++i) publishMasterPortIndexed("ext_irq_test", &ext_irq_test[i], i);

    // GPIO 0 feeds both children: the transfer turns its bits into lines, while the connection
    // test takes its line selector from the same value.
    GPIO0_Out.connectTo(transfer->findPort("GPIO_Out"));
    GPIO0_Out.connectTo(gpio1Test->findPort("GPIO0_Out"));
    GPIO1_Out.connectTo(gpio1Test->findPort("GPIO1_Out"));
    // Only three of the transfer's sixteen lines are connected here; the others have no connection
    // in this fixture.
    transfer->findPort(element("GPIO_out_port", kWarmResetLine))->connectTo(&warm_reset_test);
    transfer->findPort(element("GPIO_out_port", kCpuHaltLine))->connectTo(&cpu_halt_test);
    transfer->findPort(element("GPIO_out_port", kNmiLine))->connectTo(&ext_nmi_test);
    for (uint32_t i = 0; i < kIrqLines; ++i)
        gpio1Test->findPort(element("GPIO1_ext_interrupt", i))->connectTo(&ext_irq_test[i]);

    applyOwnParameters();
}

Component__GPIO_Connection_Test::~Component__GPIO_Connection_Test() = default;

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
