// The shape of an active behaviour list and of a connector's registered
// bindings: call-id behaviours (called with a CallId first) and normal
// behaviours.
#pragma once

#include "framework/connect/binding.h"
#include "framework/connect/small_list.h"

namespace loom {

// Bindings a connector registers: one or none in nearly every case.
using BindingList = SmallList<Binding>;

// The bindings a connector registers, and the list a call reaches: a
// connector's own when it follows nobody and holds one normal binding, else
// a copy joined from its own and those of the connectors it follows. One
// binding is held inline, so that a list of one allocates nothing.
struct BehaviourList {
    BindingList callId;
    BindingList normal;

    bool empty() const { return callId.empty() && normal.empty(); }
    void clear() {
        callId.clear();
        normal.clear();
    }
    void append(const BehaviourList& other) {
        callId.append(other.callId);
        normal.append(other.normal);
    }
};

}  // namespace loom
