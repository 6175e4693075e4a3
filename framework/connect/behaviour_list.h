// The shape of an active behaviour list and of a connector's own and default
// records: call-id behaviours (called with a CallId first) and normal
// behaviours.
#pragma once

#include "framework/connect/binding.h"
#include "framework/connect/small_list.h"

namespace loom {

using BindingList = SmallList<Binding>;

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
