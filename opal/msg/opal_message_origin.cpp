/*
 * Keeps one origin pointer per thread. Each ScopedMessageOrigin saves and later restores it, so
 * scopes must end on their own thread, innermost first.
 */
#include "opal/msg/opal_message_origin.h"

namespace opal {
namespace r0main {

namespace {

thread_local const OpalMessageOrigin* deliveryOrigin = nullptr;

}  // namespace

const OpalMessageOrigin* currentMessageOrigin() {
    return deliveryOrigin;
}

ScopedMessageOrigin::ScopedMessageOrigin(const OpalMessageOrigin* origin) : previous_(deliveryOrigin) {
    deliveryOrigin = origin;
}

ScopedMessageOrigin::~ScopedMessageOrigin() {
    deliveryOrigin = previous_;
}

}  // namespace r0main
}  // namespace opal
