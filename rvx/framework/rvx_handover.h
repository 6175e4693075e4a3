// Work handed to the simulation thread from other host threads. The thread
// that builds the queue is the one that drains it (the export layer builds
// it on the thread that elaborates and runs the simulation). Other threads
// post tasks; a post that makes the queue non-empty wakes the simulation
// thread, which drains the queue wherever it is. Once closed (the run has
// ended), every task still queued and every later one is refused, not run.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace rvx {

class rvx_handover_queue {
public:
    // Exactly one of the two is called: `run` on the draining thread, or
    // `refuse` on the thread that closes the queue or posts to a closed one.
    struct task {
        std::function<void()> run;
        std::function<void()> refuse;
    };

    // `wake` is called on the posting thread, outside the queue's lock.
    explicit rvx_handover_queue(std::function<void()> wake);
    // Closes the queue.
    ~rvx_handover_queue();
    rvx_handover_queue(const rvx_handover_queue&) = delete;
    rvx_handover_queue& operator=(const rvx_handover_queue&) = delete;

    bool on_draining_thread() const { return std::this_thread::get_id() == drainer_; }

    // From any thread: queues `work`; false when the queue was closed and the
    // task refused at once.
    bool post(task work);
    // Runs `work` on the draining thread and returns after it has run: at
    // once on that thread, else through the queue. False when it was refused.
    bool call(const std::function<void()>& work);
    // On the draining thread: runs the queued tasks, also those posted meanwhile.
    void drain();
    // Refuses every queued task and every later one.
    void close();

private:
    std::function<void()> wake_;
    const std::thread::id drainer_;
    std::mutex mutex_;
    std::deque<task> tasks_;
    bool closed_ = false;
};

}  // namespace rvx
