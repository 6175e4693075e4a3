/*
 * Calls under way are (entry, thread) pairs in a list that the caller's mutex guards. The guard
 * adds its pair before unlocking and removes it after relocking, so a waiter holding the mutex
 * sees every started call.
 */
#include "gen/in_flight_calls.h"

#include <algorithm>

namespace rvx {

InFlightCalls::InFlightCalls() {
    createCondition(&ended_);
}

InFlightCalls::~InFlightCalls() {
    destroyCondition(&ended_);
}

void InFlightCalls::begin(const void* entry) {
    calls_.emplace_back(entry, std::this_thread::get_id());
}

void InFlightCalls::end(const void* entry) {
    auto me = std::this_thread::get_id();
    auto it = std::find(calls_.begin(), calls_.end(), std::make_pair(entry, me));
    // Nested calls of one entry on one thread leave equal pairs; erasing one keeps the outer call
    // counted.
    if (it != calls_.end()) calls_.erase(it);
    // Waiters may await different entries, so all must recheck.
    broadcastCondition(&ended_);
}

void InFlightCalls::wait_until_idle(const void* entry, MutexHandle* mutex) {
    auto me = std::this_thread::get_id();
    auto called_elsewhere = [&] {
        return std::any_of(calls_.begin(), calls_.end(),
                           [&](const auto& call) { return call.first == entry && call.second != me; });
    };
    while (called_elsewhere()) waitCondition(&ended_, mutex);
}

InFlightCall::InFlightCall(InFlightCalls& calls, MutexHandle* mutex, const void* entry)
    : calls_(calls), mutex_(mutex), entry_(entry) {
    calls_.begin(entry_);
    unlockMutex(mutex_);
}

InFlightCall::~InFlightCall() {
    lockMutex(mutex_);
    calls_.end(entry_);
}

}  // namespace rvx
