// The process's Opal router with the event service of instances 0 and 1 and
// the simulation-time instance, all created on the first use of any of them
// (the export layer first asks on the simulation thread, before the
// component tree is complete) and destroyed after the component tree.
#pragma once

#include "rvx/opal/rvx_opal_global_events.h"
#include "rvx/opal/rvx_opal_router.h"
#include "rvx/opal/rvx_opal_sim_time.h"

namespace rvx {

OpalRouter& rvx_get_opal_router();
OpalGlobalEvents& rvx_get_opal_global_events();
OpalSimulationTime& rvx_get_opal_simulation_time();

}  // namespace rvx
