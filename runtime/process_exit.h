// How the program ends itself on a failure, from any thread: exitProcess.
//
// std::exit would run the static destructors and the libraries' exit
// handlers (SystemC's among them) while host threads (the GUI poller, debug
// server, terminals, networking, timers) may still run and use that state,
// which can crash the ending. exitProcess tears nothing down: it runs the
// registered exit steps, flushes the standard streams and every C stream,
// and ends the process with _exit. The operating system takes back memory,
// descriptors and threads. The steps and the ending are the process's, shared
// by every copy of this code loaded into it (process_ending.h).
#pragma once

#include <sys/types.h>

// What must still reach the outside when the process ends (an entry in a
// shared directory, a plug-in's or a script's end, for example): a step must
// work while other threads run, must not allocate much, and waits for another
// thread only as long as a stop from outside allows (a thing in use by a
// thread that does not come back is left as it is).
using ExitStep = void (*)();

// Registers `step`, which `what` names for a user ("the trace plug-ins'
// end"), for every ending: exitProcess runs the steps (the last registered
// first), and so does a normal end of the process, at its exit handlers.
// Holds up to kMaxExitSteps steps; one more is a program error and aborts.
inline constexpr int kMaxExitSteps = 16;
void addExitStep(ExitStep step, const char* what);

// Whether the process ends through exitProcess, which ends no loaded
// library: a step that ends libraries (runs their finalizers) does it only
// then, as a normal exit ends them itself.
bool exitingThroughExitProcess();

// The thread that ends the process through exitProcess (its id, as
// /proc/self/task names it), 0 until it is known; and what it does now: the
// name of the exit step that runs, or of the final flush of the streams.
pid_t endingThreadId();
const char* exitStepUnderway();

// Settles the status the process ends with, once the exit steps have run:
// gets the status asked for and answers the one to end with (a stop from
// outside that came while the steps ran, for example). One per process; the
// last set holds.
using ExitStatusRule = int (*)(int status);
void setExitStatusRule(ExitStatusRule rule);

// Runs the exit steps, flushes standard output and standard error (the C++
// streams and the C ones) and every other open C stream, then ends the
// process with `status`, settled: a status of 0 becomes 1 when standard
// output did not take what was written to it (with the line of
// standard_output.h) and no stop gave it up, then the status rule answers (a failed write is a
// failure whatever stop came). A second thread that calls it meanwhile waits for the end; a step that calls
// it ends the process at once with its status, settled the same way.
[[noreturn]] void exitProcess(int status);
