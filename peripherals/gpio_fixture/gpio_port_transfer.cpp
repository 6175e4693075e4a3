/*
 * Fans one GPIO value out to separate signal lines. The constructor binds `setValue` to the input
 * port, and each incoming value is recorded and then, if the enable parameter is non-zero, driven
 * bit by bit onto the output ports.
 */
#include "peripherals/gpio_fixture/gpio_port_transfer.h"

#include "framework/connect/behaviour_binding.h"
#include "peripherals/catalog/catalog_constructors.h"
#include "peripherals/catalog/catalog_rows.h"
#include "peripherals/gpio_fixture/gpio_fixture_lines.h"
#include "peripherals/gpio_fixture/gpio_fixture_ports.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

const loom::LeafDescription Component__GPIO_Port_Transfer::kLeaf = {
    &catalog::kGPIO_Port_Transfer, {}, nullptr, 0, nullptr, 0, &kGpioPortTransferPorts};

loom::ComponentBase* catalog::construct_GPIO_Port_Transfer(const char* name, loom::SimulationEngine* engine,
                                                           const loom::Params& params) {
    return loom::constructGenerated<Component__GPIO_Port_Transfer>(name, engine, params);
}

Component__GPIO_Port_Transfer::Component__GPIO_Port_Transfer(const char* qualifiedName,
                                                             loom::SimulationEngine* engine,
                                                             const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf) {
    loom::bindBehaviour<&Component__GPIO_Port_Transfer::setValue>(GPIO_Out.connector.setValue, this);
    publishSlavePort("GPIO_Out", &GPIO_Out);
    for (uint32_t i = 0; i < kLines; ++i) publishMasterPortIndexed("GPIO_out_port", &GPIO_out_port[i], i);
    applyOwnParameters();
}

Component__GPIO_Port_Transfer::~Component__GPIO_Port_Transfer() = default;

void Component__GPIO_Port_Transfer::setValue(unsigned int value) {
    // Recorded before the enable check, so `lastValue()` also follows values that are not driven.
    lastValue_ = value;
    if (integerParameter(gpio_fixture::kTestEnableRow) == 0) return;
    for (uint32_t i = 0; i < kLines; ++i)
        gpio_fixture::driveLine(GPIO_out_port[i], gpio_fixture::levelOfBit(value, i));
}

void Component__GPIO_Port_Transfer::initOwnPart() {
    // Clears the record only; the lines are not driven.
    lastValue_ = 0;
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
