// The run state that the export layer keeps for debuggers, the locks that
// keep the simulation stopped, and the one gate through which every request
// to run passes.
//
// The state is running from the start of the run (unless it starts
// stopped) and whenever the controller says it runs again; stopped when the
// controller says it stopped and when the run ends. Only the simulation
// thread changes it; any thread reads it. A debugger that has been answered "run" sees it
// running at once: a run requested and not yet begun counts as running.
#pragma once

#include "debug/core/qedi_return.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>

namespace rvx {

class rvx_run_state {
public:
    // Running, or a run requested that has not yet begun.
    bool running() const;
    // True when the state changed.
    bool set_running(bool running);

    // From now on every request is refused with QEDI_RET_GENERAL_ERROR.
    void shut_down() { shut_down_.store(true); }

    // Whether the simulation may be changed now: QEDI_RET_OK, else
    // QEDI_RET_GENERAL_ERROR after shutdown, QEDI_RET_TARGET_BUSY while a
    // lock token is out or while running.
    quorix::QEDIReturn_t may_change() const;
    // The run function: refused after shutdown and while a token is out;
    // else calls `start` (no token can be taken meanwhile) and answers
    // QEDI_RET_OK.
    quorix::QEDIReturn_t request_run(const std::function<void()>& start);

    // A token that keeps the simulation stopped until released; null while
    // running or about to run. Tokens count: each one taken is released once.
    void* lock();
    // An unknown token is ignored.
    void release(void* token);

private:
    quorix::QEDIReturn_t refusal_locked() const;

    std::atomic<bool> running_{false};
    std::atomic<bool> shut_down_{false};
    mutable std::mutex mutex_;
    // A run was requested and has not yet begun.
    bool run_requested_ = false;
    std::set<std::uintptr_t> tokens_;
    std::uintptr_t next_token_ = 1;
};

}  // namespace rvx
