/*
 * Tracks under one mutex whether the simulation runs or has been asked to, and which tokens hold
 * it stopped. A token is handed out only while neither is the case, and a run request is refused
 * while a token is held.
 */
#include "rvx/framework/rvx_run_state.h"

namespace rvx {

bool rvx_run_state::running() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_.load() || run_requested_;
}

bool rvx_run_state::set_running(bool running) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The reported state replaces the pending request, whichever way it goes; the result tells
    // whether the state changed.
    run_requested_ = false;
    return running_.exchange(running) != running;
}

quorix::QEDIReturn_t rvx_run_state::refusal_locked() const {
    if (shut_down_.load()) return quorix::QEDI_RET_GENERAL_ERROR;
    if (!tokens_.empty()) return quorix::QEDI_RET_TARGET_BUSY;
    return quorix::QEDI_RET_OK;
}

quorix::QEDIReturn_t rvx_run_state::may_change() const {
    std::lock_guard<std::mutex> lock(mutex_);
    const quorix::QEDIReturn_t refusal = refusal_locked();
    if (refusal != quorix::QEDI_RET_OK) return refusal;
    return running_.load() ? quorix::QEDI_RET_TARGET_BUSY : quorix::QEDI_RET_OK;
}

quorix::QEDIReturn_t rvx_run_state::request_run(const std::function<void()>& start) {
    std::lock_guard<std::mutex> lock(mutex_);
    const quorix::QEDIReturn_t refusal = refusal_locked();
    if (refusal != quorix::QEDI_RET_OK) return refusal;
    // Set before start(), so that lock() refuses tokens until set_running reports. start() runs
    // with the mutex held and must not call this object's locking methods.
    if (!running_.load()) run_requested_ = true;
    start();
    return quorix::QEDI_RET_OK;
}

void* rvx_run_state::lock() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_.load() || run_requested_) return nullptr;
    const std::uintptr_t token = next_token_++;
    tokens_.insert(token);
    return reinterpret_cast<void*>(token);
}

void rvx_run_state::release(void* token) {
    std::lock_guard<std::mutex> lock(mutex_);
    tokens_.erase(reinterpret_cast<std::uintptr_t>(token));
}

}  // namespace rvx
