#pragma once
// The rates of the lines that a debugger can make any instance repeat: one
// rate for each kind of line in the whole process, whichever instance writes
// it and whichever copy of the Opal layer serves that instance (the
// processor-model library carries its own), so that the number of instances
// does not multiply what a debugger can make the log take.

#include "opal/msg/opal_line_rate.h"

namespace opal {
namespace r0main {

enum class OpalLineKind {
    UnansweredFailures,       // a notification whose call fails
    FailedEventCallbacks,     // an event callback answered with an error
    BadRegistryStatus,        // a registry-change callback's bad status
    RefusedStreamDrops,       // a refused destroy of a stream nobody waits for
    StrayEvents,              // ec_eventBuffer for no buffer's stream
    LostFirstCallback,        // a stream's first lost callback
    LostCallbacks,            // how many a stream lost, told at its end
    FailedBreakpointActions,  // a breakpoint's action that failed at its hit
    LateCallbacks,            // a receiver let a waited callback pass the answer time
    Count
};

// The process's rate of that kind; its count held back is said by the
// process's one group of held lines.
OpalLineRate& kindLineRate(OpalLineKind kind);

}  // namespace r0main
}  // namespace opal
