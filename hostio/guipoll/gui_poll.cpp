/*
 * Has the GUI callback run at regular intervals without calling it from the timing thread. The
 * thread raises an asynchronous signal and sets idleRequested_; onUpdateCallback or idle,
 * whichever comes first, then makes the call.
 */
#include "hostio/guipoll/gui_poll.h"

#include "framework/connect/behaviour_binding.h"
#include "framework/property/property_defaults.h"
#include "framework/property/property_ref.h"
#include "runtime/system_helpers.h"

GUIPoll::GUIPoll(const std::string& name, loom::SimulationEngine* engine, const loom::Params& properties)
    : loom::Component(name, engine), updateCallback_(getHierarchicalName() + ":updateCallback", engine) {
    publishPeerPort("gui_callback", &guiCallback_);
    // A raise enters updateCallback_ here and comes out at updateOutput_, which is bound to
    // onUpdateCallback below.
    updateRaiser_.connectTo(updateCallback_.findPort("async_control"));
    updateCallback_.findPort("async_callback")->connectTo(&updateOutput_);
    signalControl_.connectTo(updateCallback_.findPort("$control"));

    auto& control = controlPort().connector;
    loom::bindBehaviour<&GUIPoll::idle>(control.idle, this);
    loom::bindBehaviour<&GUIPoll::terminate>(control.terminate, this);
    loom::bindBehaviour<&GUIPoll::init>(control.init, this);
    loom::bindBehaviour<&GUIPoll::onUpdateCallback>(updateOutput_.connector.signal, this);

    loom::getPropertyUInt64(loom::PropertyRef(properties, "delay_ms"), delayMs_);
    loom::getPropertyBool(properties, "has_gui", hasGui_);
}

GUIPoll::~GUIPoll() {
    stopThread();
}

void GUIPoll::init() {
    // The signal resolves its raising connector here, before the thread
    // can raise it.
    signalControl_.connector.init();
    // A repeated init keeps the running thread; assigning over a joinable std::thread would end
    // the program.
    if (!hasGui_ || thread_.joinable()) return;
    thread_ = std::thread([this] { threadLoop(); });
    pthread_t handle = thread_.native_handle();
    setThreadName(&handle, "GLW GUI");
}

void GUIPoll::terminate() {
    stopThread();
}

void GUIPoll::idle() {
    if (idleRequested_.exchange(false)) guiCallback_.connector.gui_callback();
}

void GUIPoll::onUpdateCallback() {
    // Cleared before the callback, so the thread can raise the next update while this one still
    // runs.
    updatePending_ = false;
    idleRequested_ = false;
    guiCallback_.connector.gui_callback();
}

void GUIPoll::threadLoop() {
    while (!stop_) {
        // At most one raise is outstanding; while it waits, idle can still serve each new round.
        if (!updatePending_.exchange(true)) updateRaiser_.connector.signal();
        idleRequested_ = true;
        wakeup_.waitFor(delayMs_);
    }
}

void GUIPoll::stopThread() {
    // Set before the wakeup so the woken loop sees it and exits.
    stop_ = true;
    wakeup_.signal();
    if (thread_.joinable()) thread_.join();
}
