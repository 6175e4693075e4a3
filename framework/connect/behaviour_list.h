// The shape of an active behaviour list and of a connector's registered
// bindings: call-id behaviours (called with a CallId first) and normal
// behaviours.
#pragma once

#include <vector>

#include "framework/connect/binding.h"
#include "framework/connect/small_list.h"

namespace loom {

// Bindings a connector registers: one or none in nearly every case.
using BindingList = SmallList<Binding>;

struct RegisteredBehaviours {
    BindingList callId;
    BindingList normal;

    bool empty() const { return callId.empty() && normal.empty(); }
};

// The list a call walks: plain arrays, so that a broadcast reads one
// pointer per binding.
struct BehaviourList {
    std::vector<Binding> callId;
    std::vector<Binding> normal;

    bool empty() const { return callId.empty() && normal.empty(); }
    void clear() {
        callId.clear();
        normal.clear();
    }
    // Appends a registered or an active list.
    template <class Behaviours>
    void append(const Behaviours& other) {
        callId.insert(callId.end(), other.callId.begin(), other.callId.end());
        normal.insert(normal.end(), other.normal.begin(), other.normal.end());
    }
};

}  // namespace loom
