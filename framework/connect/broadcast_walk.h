// The broadcasts in flight. A broadcast walks a list it shares with its
// connector's net (a peer group's list, a connector's joined list, its
// defaults); a behaviour it calls may bind, unbind or link, or destroy a
// connector, which rebuilds or frees that list. Each broadcast is a walk on
// a list of walks in flight, nearly always empty: before anything changes a
// connector while walks are in flight, each walk still on a shared list
// takes its own copy, which notes where each entry came from (a connector's
// registry and slot). An entry unbound afterwards, or gone with its
// connector, is blanked in the copies by that origin, never by value: the
// same object and member bound twice are two entries. A call skips blanked
// entries. Without a change, a walk copies and allocates nothing.
//
// The list is this copy of the code's: a change made through another copy
// (a library with its own copy of the framework) does not see these walks.
#pragma once

#include <cstddef>

#include "framework/connect/behaviour_list.h"
#include "framework/connect/connector_base.h"

namespace loom {

class BroadcastWalk {
public:
    // Walks `list`, one of `caller`'s active list and defaults, and marks the
    // caller as calling until the walk ends.
    BroadcastWalk(ConnectorBase& caller, const BehaviourList& list);
    ~BroadcastWalk() {
        if (copy_ != nullptr) dropCopy();
        leave();
    }
    BroadcastWalk(const BroadcastWalk&) = delete;
    BroadcastWalk& operator=(const BroadcastWalk&) = delete;

    // The list to walk: the shared one, or this walk's copy once something
    // changed. The copy keeps the shared list's positions, so a walk goes
    // on at the same index; a blanked entry has a null function.
    const BehaviourList& list() const { return *list_; }

    // Before a connector's bindings or links change: each walk in flight
    // takes its copy. The walks without one are the newest: every walk
    // older than the last change has one.
    static void beforeChange() {
        if (inFlight_ != nullptr && inFlight_->copy_ == nullptr) copyShared();
    }
    // The registration at `slot` of `registry` was removed: walks no longer
    // call it, and later slots moved down one.
    static void unregistered(const BindingList& registry, size_t slot) {
        if (inFlight_ != nullptr) blankSlot(registry, slot);
    }
    // `connector` goes: walks no longer call its bindings, nor touch it.
    static void connectorGone(const ConnectorBase& connector) {
        if (inFlight_ != nullptr) forget(connector);
    }

private:
    struct Copy;

    void leave();
    void takeCopy();
    void dropCopy();
    static void copyShared();
    static void blankSlot(const BindingList& registry, size_t slot);
    static void forget(const ConnectorBase& connector);
    // Whether a walk in flight has `connector` for its caller.
    static bool walking(const ConnectorBase& connector) {
        for (const BroadcastWalk* walk = inFlight_; walk != nullptr; walk = walk->older_)
            if (walk->caller_ == &connector) return true;
        return false;
    }

    ConnectorBase* caller_;  // null once the caller is gone
    const BehaviourList* list_;
    Copy* copy_ = nullptr;  // owned
    // Walks in flight, the newest first; a walk may end out of order (a
    // behaviour that waits in a thread lets another thread's walk end).
    BroadcastWalk* older_;
    BroadcastWalk* newer_ = nullptr;

    static inline BroadcastWalk* inFlight_ = nullptr;
};

inline BroadcastWalk::BroadcastWalk(ConnectorBase& caller, const BehaviourList& list)
    : caller_(&caller), list_(&list), older_(inFlight_) {
    if (older_ != nullptr) older_->newer_ = this;
    inFlight_ = this;
    caller.calling_ = true;
}

// The caller calls on while another walk of it is in flight: a nested one,
// or another thread's, whichever began first.
inline void BroadcastWalk::leave() {
    if (newer_ != nullptr)
        newer_->older_ = older_;
    else
        inFlight_ = older_;
    if (older_ != nullptr) older_->newer_ = newer_;
    if (caller_ != nullptr) caller_->calling_ = walking(*caller_);
}

}  // namespace loom
