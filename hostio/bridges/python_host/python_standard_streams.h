// The standard streams of a script's interpreter: sys.stdout and sys.stderr
// write through the program's C streams `stdout` and `stderr`, not through
// descriptors of their own, so that what a script prints comes out in order
// with what the program prints, buffered as the program's output is, and a
// write whose reader takes nothing is given up at a stop as the program's
// writes are. A failed write raises OSError in the script with the reason.
#pragma once

namespace KPX {

// Routes the current interpreter's sys.stdout and sys.stderr; called with
// its lock held, once it is made. Python's own streams stay where this
// cannot be done.
void routeScriptStandardStreams();

}  // namespace KPX
