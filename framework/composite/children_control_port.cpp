/*
 * Expands the ZRK_CHILDREN_CONTROL list into the definitions behind ChildrenControlPort.
 */
#include "framework/composite/children_control_port.h"

namespace loom {

ZRK_DEFINE_PORT(ChildrenControlPort, ZRK_CHILDREN_CONTROL, "")

}  // namespace loom
