#include "opal/msg/opal_request_origin.h"

namespace opal {
namespace r0main {

OpalDeliveryOriginScope::OpalDeliveryOriginScope(const OpalRequestOrigin* origin) : outer_(current_) {
    current_ = origin;
}

OpalDeliveryOriginScope::~OpalDeliveryOriginScope() {
    current_ = outer_;
}

}  // namespace r0main
}  // namespace opal
