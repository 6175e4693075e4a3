#include "opal/instance/opal_instance_services.h"

namespace opal {
namespace r0main {

OpalErrorCode writeEventStreamCreateArgs(OpalInstance& instance, uint64_t target, uint64_t& esId,
                                         const OpalEventStreamCreateArgs& args) {
    return instance.throwingCaller.eventStream_create(target, esId, args);
}

void callSemihostingHandler(OpalInstance& instance) {
    instance.processPendingMessages();
}

}  // namespace r0main
}  // namespace opal
