/*
 * Builds the router together with the events object that refers to it.
 */
#include "bench/simulation/opal_router.h"

namespace bench {

OpalRouterWithEvents::OpalRouterWithEvents() : events_(*this, nullptr) {}

OpalRouterWithEvents::~OpalRouterWithEvents() = default;

}  // namespace bench
