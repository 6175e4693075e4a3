/*
 * Steers the bits of one GPIO value onto an interrupt line chosen by another. `setGpio0` only
 * records the selector, and `setGpio1` looks the line up and drives it, so the selecting value
 * must arrive before the value it is meant to route. A later selector change drives nothing by
 * itself and leaves the earlier line at its last level.
 */
#include "peripherals/gpio_fixture/gpio1_connection_test.h"

#include <iterator>

#include "framework/connect/behaviour_binding.h"
#include "peripherals/catalog/catalog_constructors.h"
#include "peripherals/catalog/catalog_rows.h"
#include "peripherals/gpio_fixture/gpio_fixture_lines.h"
#include "peripherals/gpio_fixture/gpio_fixture_ports.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace {

// Negative, so it cannot collide with an index into `GPIO1_ext_interrupt`.
constexpr int kNoLine = -1;
// The interrupt line of each selector value.
constexpr int kSelectedLine[] = {kNoLine, 33, 34, 35, 9, 10, 11, 12};

// Bits 13:11 of a GPIO 0 value.
constexpr uint32_t selectorOf(uint32_t gpio0) {
    return (gpio0 >> 11) & 7;
}

}  // namespace

const loom::LeafDescription Component__GPIO1_Connection_Test::kLeaf = {
    &catalog::kGPIO1_Connection_Test, {}, nullptr, 0, nullptr, 0, &kGpio1ConnectionTestPorts};

loom::ComponentBase* catalog::construct_GPIO1_Connection_Test(const char* name,
                                                              loom::SimulationEngine* engine,
                                                              const loom::Params& params) {
    return loom::constructGenerated<Component__GPIO1_Connection_Test>(name, engine, params);
}

Component__GPIO1_Connection_Test::Component__GPIO1_Connection_Test(const char* qualifiedName,
                                                                   loom::SimulationEngine* engine,
                                                                   const loom::Params& parameters)
    : LeafComponent(qualifiedName, engine, parameters, kLeaf) {
    loom::bindBehaviour<&Component__GPIO1_Connection_Test::setGpio0>(GPIO0_Out.connector.setValue, this);
    loom::bindBehaviour<&Component__GPIO1_Connection_Test::setGpio1>(GPIO1_Out.connector.setValue, this);
    publishSlavePort("GPIO0_Out", &GPIO0_Out);
    publishSlavePort("GPIO1_Out", &GPIO1_Out);
    for (uint32_t i = 0; i < kLines; ++i)
        publishMasterPortIndexed("GPIO1_ext_interrupt", &GPIO1_ext_interrupt[i], i);
    applyOwnParameters();
}

Component__GPIO1_Connection_Test::~Component__GPIO1_Connection_Test() = default;

void Component__GPIO1_Connection_Test::setGpio0(unsigned int value) {
    selector_ = selectorOf(value);
}

void Component__GPIO1_Connection_Test::setGpio1(unsigned int value) {
    // Stored before the enable check, so `gpio1Value()` reports the value even when nothing is
    // driven.
    gpio1Value_ = value;
    if (integerParameter(gpio_fixture::kTestEnableRow) == 0) return;
    const int line = kSelectedLine[selector_ % std::size(kSelectedLine)];
    if (line == kNoLine) return;
    // All sixteen levels go to the same line in turn, which is left at the level of bit 15: 0x0001
    // asserts it once and then releases it fifteen times.
    for (uint32_t bit = 0; bit < gpio_fixture::kDrivenBits; ++bit)
        gpio_fixture::driveLine(GPIO1_ext_interrupt[line], gpio_fixture::levelOfBit(value, bit));
}

void Component__GPIO1_Connection_Test::initOwnPart() {
    // Selector 0 means no line, so after init GPIO 1 values drive nothing until GPIO 0 selects
    // one.
    gpio1Value_ = 0;
    selector_ = 0;
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
