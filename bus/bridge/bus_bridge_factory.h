// The factory of the bus bridge, which offers the bridge as a component type.
#pragma once

#include <iosfwd>
#include <string>

#include "bus/bridge/bus_bridge.h"
#include "debug/core/glr_component_factory.h"

namespace qfx {

// Lists no parameters. instantiate reads "min-range-to-cache",
// "dmi-cache-name" (ignored, and said so), "dmi-container-type",
// "counters-file-name" and "dump-dmi-file-name".
class BusBridgeFactory : public loom::GLRComponentFactory {
public:
    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine* context,
                                     const loom::Params& params) override;
};

// A new factory holding one reference.
BusBridgeFactory* createBusBridgeFactory();

// The settings of a bridge's property map; the note on an ignored
// "dmi-cache-name" goes to `warnings`.
QFXBusBridgeImpl::Settings readBridgeSettings(const loom::Params& params, std::ostream& warnings);

}  // namespace qfx
