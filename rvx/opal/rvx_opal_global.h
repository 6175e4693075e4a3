// The process's Opal router, created on first use (the export layer first
// asks for it on the simulation thread, before the component tree is
// complete) and destroyed after the component tree.
#pragma once

#include "rvx/opal/rvx_opal_router.h"

namespace rvx {

OpalRouter& rvx_get_opal_router();

}  // namespace rvx
