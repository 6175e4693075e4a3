/*
 * Passes tasks from any thread to the one that built the queue. Tasks gather under the mutex and
 * leave it in batches; the run, refuse and wake functions are called outside the lock, so they may
 * post again.
 */
#include "rvx/framework/rvx_handover.h"

#include <future>
#include <memory>
#include <utility>

namespace rvx {

rvx_handover_queue::rvx_handover_queue(std::function<void()> wake)
    : wake_(std::move(wake)), drainer_(std::this_thread::get_id()) {}

rvx_handover_queue::~rvx_handover_queue() {
    close();
}

bool rvx_handover_queue::post(task work) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (closed_) {
        lock.unlock();
        work.refuse();
        return false;
    }
    const bool was_empty = tasks_.empty();
    tasks_.push_back(std::move(work));
    lock.unlock();
    // Of two posts in a row, the first finds the queue empty and wakes; the second relies on that
    // wake, since drain() goes on until it finds nothing.
    if (was_empty && wake_) wake_();
    return true;
}

bool rvx_handover_queue::call(const std::function<void()>& work) {
    if (on_draining_thread()) {
        work();
        return true;
    }
    // Shared: the draining thread may still be inside set_value when this
    // caller has returned.
    auto ran = std::make_shared<std::promise<bool>>();
    std::future<bool> result = ran->get_future();
    // The work can be captured by reference because result.get() holds this frame until one of the
    // two functions has set the promise.
    post({[ran, &work] {
              work();
              ran->set_value(true);
          },
          [ran] { ran->set_value(false); }});
    return result.get();
}

void rvx_handover_queue::drain() {
    for (;;) {
        std::deque<task> batch;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            batch.swap(tasks_);
        }
        if (batch.empty()) return;
        for (task& work : batch) work.run();
    }
}

void rvx_handover_queue::close() {
    std::deque<task> refused;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the same lock as the swap, so no task can slip in between and be neither run
        // nor refused.
        closed_ = true;
        refused.swap(tasks_);
    }
    for (task& work : refused) work.refuse();
}

}  // namespace rvx
