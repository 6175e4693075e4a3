#include "opal/msg/opal_request_origin.h"

namespace opal {
namespace r0main {

thread_local const OpalRequestOrigin* OpalServing::current_ = nullptr;

}  // namespace r0main
}  // namespace opal
