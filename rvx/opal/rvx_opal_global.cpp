#include "rvx/opal/rvx_opal_global.h"

namespace rvx {

OpalRouter& rvx_get_opal_router() {
    // Destroyed at exit, after the component tree and its instances.
    static OpalRouter router;
    return router;
}

}  // namespace rvx
