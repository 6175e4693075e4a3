// A stop asked for from outside the program (a SIGINT or SIGTERM), noted by
// its signal handler: what waits on a peer that may never answer (a write to
// a reader that takes nothing) gives up once it is noted, so that the run
// can end.
#pragma once

namespace glr {

// Async-signal-safe.
void setInterrupted(bool interrupted);
bool interrupted();

}  // namespace glr
