// Indexed bindings: one member function serving every element of a port
// array, each binding storing its element's index.
//
// The connector family already adapts one-argument behaviours: a binding
// adapter holds the index and a member binding, and its invoker calls the
// member with (index, argument). This header adds the same for behaviours
// without arguments, whose invoker calls the member with the index as the
// only argument. Bind an element with
//     port[i].connector.x.addBindingAdapter(
//         decltype(port[i].connector.x)::adapter<&Owner::onX>(this, i));
// where Owner::onX takes the uint32_t index alone.
#pragma once

#include <cstdint>

#include "framework/connect/binding.h"

namespace loom {

// The index of one port-array element, then a member binding R (uint32_t).
using IndexedBinding = BindingAdapter;

// Calls the member of the indexed binding `record` with its index alone and
// returns the member's result.
template <class R>
R invokeIndexedBinding(void* record) {
    const auto* indexed = static_cast<const IndexedBinding*>(record);
    auto member = reinterpret_cast<R (*)(void*, uint32_t)>(indexed->function);
    return member(indexed->object, static_cast<uint32_t>(indexed->storedArgument));
}

// A member R (uint32_t index) serves a connector of signature R ().
template <class R>
struct AdapterSignature<R(uint32_t)> {
    using Behaviour = R();
    static GenericFunction forwarder() { return reinterpret_cast<GenericFunction>(&invokeIndexedBinding<R>); }
};

}  // namespace loom
