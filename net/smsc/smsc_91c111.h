// The Ethernet controller's component type: a component with the ports
// "clock" (published; the controller takes no timing from it) and "intr"
// (the interrupt output), and the three operations that configure it.
#pragma once

#include <string>

#include "framework/clock/clock_ports.h"
#include "framework/component/component.h"
#include "framework/protocol/signal_port.h"

class SMSC_91C111 : public loom::Component {
public:
    SMSC_91C111(const std::string& name, loom::SimulationEngine* engine) : loom::Component(name, engine) {}

    // "auto" or "automatic" for a random address, else the address's text.
    virtual void setMacAddress(const std::string& text) = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual void setPromiscuous(bool promiscuous) = 0;

protected:
    loom::ClockSignal clock;
    loom::Signal intr;
};
