// Interrupting the program: the first SIGINT, SIGTERM or SIGHUP (a closed
// terminal) shuts the simulation down as a stop from outside does, so that
// the run ends at its next safe point with terminate and statistics (a write
// whose reader takes nothing is given up: glr::interrupted()). One event is
// one stop: a repeat within a second of the first is the same stop; a SIGINT
// or SIGTERM after that ends the process at once; a SIGHUP never does. A stop
// signal ignored when the program started (`nohup`, a background job of a
// shell) stays ignored.
// During start-up the stop waits for the run to begin; when start-up stops
// working on the way (a step that waits for ever), the process ends through
// its exit steps with one line and the signal's status (128 plus its number).
// A forced end settles the run's outputs left as they were, then takes the
// signal's default action.
// While the process ends through its exit steps (exitProcess) the handlers
// stay: a stop then lets the steps finish (what waits on a reader that takes
// nothing gives up) and gives the process the signal's status unless another
// status was decided; a second one forces the end as during the run. After a
// stop, the ending is held to start-up's rule: once the thread that runs the
// exit steps has stopped working (a plug-in's end that waits for ever, a
// flush to a pipe nobody reads), the outputs still left as they were are
// settled and the process ends with one line naming the step left
// unfinished and the signal's status.
#pragma once

#include "rvx/rvx_simcontrol_if.h"

#include <csignal>
#include <iterator>
#include <thread>

namespace rvx {

class signal_stop {
public:
    // Installs the handlers, where the stop signals are not ignored, and
    // catches SIGPIPE and SIGXFSZ from now on, unless they are ignored, so
    // that a closed output pipe or a file at the file-size limit is a failed
    // write rather than the end of the program; the programs it starts get
    // them at their default action. Makes a stop received until the process
    // ends through exitProcess decide its status (exit_code_after_signal).
    // One object per process, made with new: it lives until the process
    // ends.
    explicit signal_stop(rvx_simcontrol_if& controller);
    ~signal_stop() = delete;
    signal_stop(const signal_stop&) = delete;
    signal_stop& operator=(const signal_stop&) = delete;

    // The first stop signal received, or 0.
    int received() const;

private:
    static constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

    // Waits for the first stop, asks `controller_` to shut down and bounds
    // the start-up and the ending that follow.
    void watch();

    rvx_simcontrol_if& controller_;
    int wake_[2];  // read end, write end
    std::thread watcher_;
};

// `exit_code`, or 128 plus the signal when a signal ended a run that nothing
// else gave an exit code.
int exit_code_after_signal(int exit_code, int signal_number);

}  // namespace rvx
