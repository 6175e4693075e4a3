#include "opal/msg/opal_request_origin.h"

namespace opal {
namespace r0main {

namespace {

thread_local const OpalRequestOrigin* deliveryOrigin = nullptr;

}  // namespace

OpalDeliveryOriginScope::OpalDeliveryOriginScope(const OpalRequestOrigin* origin) : outer_(deliveryOrigin) {
    deliveryOrigin = origin;
}

OpalDeliveryOriginScope::~OpalDeliveryOriginScope() {
    deliveryOrigin = outer_;
}

const OpalRequestOrigin* OpalDeliveryOriginScope::current() {
    return deliveryOrigin;
}

}  // namespace r0main
}  // namespace opal
