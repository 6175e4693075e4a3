// The in-process Opal router as the program has it: with instance 0's
// events, which every instance subscribes to as it registers.
#pragma once

#include "rvx/opal/rvx_opal_global_events.h"
#include "rvx/opal/rvx_opal_router.h"

namespace bench {

class OpalRouterWithEvents : public rvx::OpalRouter {
public:
    OpalRouterWithEvents();
    // The events go before the router.
    ~OpalRouterWithEvents() override;

private:
    rvx::OpalGlobalEvents events_;
};

}  // namespace bench
