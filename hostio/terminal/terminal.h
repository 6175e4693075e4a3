// Serial terminals: a component with a SerialData port whose byte handlers
// a derived terminal may extend.
#pragma once

#include <cstdint>

#include "framework/component/group_component.h"
#include "hostio/terminal/serial_data.h"

class Terminal : public loom::GroupComponent {
public:
    using GroupComponent::GroupComponent;

    virtual SerialData& getSerialPort() = 0;
    virtual void dataTransmit(unsigned short data) = 0;
    virtual unsigned short dataReceive() = 0;
};
