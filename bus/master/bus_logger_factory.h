// The factory of the bus logger ("QFXBusLogger"), which the bus master port
// puts between its bus master and itself when asked to. The logger lives
// in bus/interconnect (a member of the bus mapper family), which defines
// this factory; the master port sees only this declaration.
#pragma once

#include <string>

#include "debug/core/glr_component_factory.h"

namespace qfx {

// One entry: the logger's own description with its two parameters.
class QFXBusLoggerFactory : public loom::GLRComponentFactory {
public:
    QFXBusLoggerFactory();
    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine* context,
                                     const loom::Params& params) override;
};

// A new factory holding one reference.
QFXBusLoggerFactory* createQFXBusLoggerFactory();

}  // namespace qfx
