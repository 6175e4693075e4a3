// The shape of an active behaviour list and of a connector's default record:
// call-id behaviours (called with a CallId first) and normal behaviours.
#pragma once

#include <vector>

#include "framework/connect/binding.h"

namespace loom {

using BindingList = std::vector<Binding>;

struct BehaviourList {
    BindingList callId;
    BindingList normal;

    bool empty() const { return callId.empty() && normal.empty(); }
    void clear() {
        callId.clear();
        normal.clear();
    }
    void append(const BehaviourList& other) {
        callId.insert(callId.end(), other.callId.begin(), other.callId.end());
        normal.insert(normal.end(), other.normal.begin(), other.normal.end());
    }
};

// Removes the first binding equal to `binding`; false when there is none.
bool removeFirstEqual(BindingList& list, const Binding& binding);

}  // namespace loom
