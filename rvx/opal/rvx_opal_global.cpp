#include "rvx/opal/rvx_opal_global.h"

namespace rvx {

namespace {

// Built in this order and destroyed in reverse: the event service leaves
// before the simulation-time instance, both before the router.
struct OpalServices {
    OpalRouter router;
    OpalSimulationTime time{router};
    OpalGlobalEvents events{router, &time};
};

OpalServices& services() {
    // Destroyed at exit, after the component tree and its instances.
    static OpalServices instance;
    return instance;
}

}  // namespace

OpalRouter& rvx_get_opal_router() {
    return services().router;
}

OpalGlobalEvents& rvx_get_opal_global_events() {
    return services().events;
}

OpalSimulationTime& rvx_get_opal_simulation_time() {
    return services().time;
}

}  // namespace rvx
