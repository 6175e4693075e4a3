// A primitive channel whose request is raised from any host thread and turns
// into a zero-time notification of its event on the simulation thread.
#pragma once

#include <systemc>

#include <atomic>

namespace rvx {

class async_request : public sc_core::sc_prim_channel {
public:
    explicit async_request(const char* name) : sc_core::sc_prim_channel(name) {}

    const char* kind() const override { return "sc_prim_channel"; }

    bool pending() const { return pending_.load(); }
    // Sets the request; true when it was not pending before.
    bool set_pending() { return !pending_.exchange(true); }
    // Withdraws the request and its notification.
    void clear() {
        pending_.store(false);
        event_.cancel();
    }
    // From the simulation thread.
    void notify_now() { event_.notify(sc_core::SC_ZERO_TIME); }
    // From any other host thread: the kernel runs update() in its next update phase.
    void request_update_from_other_thread() { async_request_update(); }

    const sc_core::sc_event& event() const { return event_; }

protected:
    void update() override {
        if (pending_.load())
            event_.notify(sc_core::SC_ZERO_TIME);
        else
            event_.cancel();
    }

private:
    std::atomic<bool> pending_{false};
    sc_core::sc_event event_;
};

}  // namespace rvx
