// A steady real-time tick for a window component, without touching the
// window from a second thread: the thread "GLW GUI" asks every delay_ms
// milliseconds for one call of "gui_callback" on the simulation thread. While
// the simulation runs the request travels through the asynchronous signal
// "updateCallback"; while it is stopped the control behaviour "idle" serves
// it. A request not yet served is not repeated, and a call through the
// signal withdraws the idle request of the same period, so no period gives
// two calls.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "debug/core/params.h"
#include "framework/clock/async_signal.h"
#include "framework/component/component.h"
#include "hostio/guipoll/gui_poll_callback.h"
#include "runtime/wait_monitor.h"

inline constexpr const char* kGUIPollType = "GUIPoll";
inline constexpr const char* kGUIPollVersion = "11.22.38";

class GUIPoll : public loom::Component {
public:
    // Properties: delay_ms (low 32 bits of the number, default 50) and
    // has_gui (default true).
    GUIPoll(const std::string& name, loom::SimulationEngine* engine, const loom::Params& properties);
    // Stops and joins the thread unless "terminate" did.
    ~GUIPoll() override;

    uint32_t delayMs() const { return delayMs_; }
    bool hasGui() const { return hasGui_; }

private:
    // Control behaviours, on the simulation thread.
    void init();
    void terminate();
    void idle();
    // The signal's output, on the simulation thread.
    void onUpdateCallback();

    // The thread "GLW GUI": raises requests until the stop flag is set.
    void threadLoop();
    // Sets the stop flag and wakes the thread's wait before joining it, so
    // that stopping never waits for the rest of a period.
    void stopThread();

    GUIPollCallback guiCallback_;
    loom::AsyncSignal updateCallback_;
    // The thread's end of the signal, its output, and the port through which
    // init initialises it.
    loom::AsyncControl updateRaiser_;
    loom::AsyncCallback updateOutput_;
    loom::LOOMControlProtocol signalControl_;

    // Manual reset: once the stop signals it, every wait returns at once.
    WaitMonitor wakeup_{true, false};
    std::thread thread_;
    std::atomic<bool> updatePending_{false};
    std::atomic<bool> idleRequested_{false};
    std::atomic<bool> stop_{false};
    uint32_t delayMs_ = 50;
    bool hasGui_ = true;
};
