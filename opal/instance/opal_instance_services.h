#pragma once
// Operations of an instance that its services call by these names.

#include <cstdint>

#include "opal/core/opal_error_code.h"
#include "opal/instance/opal_caller.h"
#include "opal/instance/opal_instance.h"

namespace opal {
namespace r0main {

// throwingCaller's eventStream_create.
OpalErrorCode writeEventStreamCreateArgs(OpalInstance& instance, uint64_t target, uint64_t& esId,
                                         const OpalEventStreamCreateArgs& args);
// Lets the instance's messages be delivered while a semihosting call blocks
// the simulation (processPendingMessages; the result is ignored).
void callSemihostingHandler(OpalInstance& instance);
inline OpalInstance* identity(OpalInstance* instance) {
    return instance;
}

}  // namespace r0main
}  // namespace opal
