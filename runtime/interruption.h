// A stop asked for from outside the program (a SIGINT, SIGTERM or SIGHUP),
// noted by its signal handler: what waits on a peer that may never answer (a
// write to a reader that takes nothing) gives up once it is noted, so that the
// run can end. Noted once per process, for every copy of this code.
#pragma once

namespace glr {

// Async-signal-safe once either has been called outside a signal handler.
void setInterrupted(bool interrupted);
bool interrupted();

}  // namespace glr
