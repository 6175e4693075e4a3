// The one port through which a composite reaches all its children's
// "$control" at once: bound to each child in child order, so that a call
// reaches every child that implements the behaviour, in that order, and a
// child's "quit" and "message" come back through it. It carries only the
// control behaviours that every child receives alike; those with a share per
// child ("configure", "serializeState", "populateQEDIMap") go through a
// control probe per call, and so does the peer behaviour "idle": carried
// here it would join every child's "idle" into one group, calling them in
// whichever order the group formed and letting one child's call reach its
// siblings.
#pragma once

#include "framework/protocol/control_protocol_table.h"

#define ZRK_CHILDREN_CONTROL(B, C)                               \
    B(C, slave, init, void, ())                                  \
    B(C, slave, interconnect, void, ())                          \
    B(C, slave, reset, void, (int))                              \
    B(C, slave, loadApplicationFile, void, (const std::string&)) \
    B(C, slave, disconnect, void, ())                            \
    B(C, slave, terminate, void, ())                             \
    B(C, slave, step, void, ())                                  \
    B(C, master, quit, void, ())                                 \
    B(C, master, message, void, (const std::string&, int))

namespace loom {

ZRK_PORT_CLASS(ChildrenControlPort, ZRK_CHILDREN_CONTROL)

}  // namespace loom
