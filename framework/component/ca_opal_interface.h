// "loom.CAOpalInterface" (revision 0), offered by the global interface: the
// connection that new Opal instances are handed.
#pragma once

#include "opal/instance/opal_connection_interface.h"
#include "runtime/ca_interface.h"

namespace loom {

class SimulationEngine;

class CAOpalInterface : public quorix::CAInterface {
public:
    static constexpr const char* kInterfaceName = "loom.CAOpalInterface";
    // The fourth virtual operation, after the two destructors and
    // findInterface.
    virtual opal::r0main::OpalConnectionInterface* getConnectionInterface() = 0;
};

// The connection found through the engine's global interface; null without
// an engine, a global interface or the interface there.
opal::r0main::OpalConnectionInterface* getOpalInterface(SimulationEngine* engine);

}  // namespace loom
