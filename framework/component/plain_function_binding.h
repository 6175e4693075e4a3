// Plain functions held where a binding is expected: the object word holds
// the function and the function word an invoker of its signature, which
// calls the function with the binding's arguments. An empty binding is all
// zero words. Generated components fill the access-function fields of their
// register and resource descriptions with these.
#pragma once

#include <cstdint>

#include "framework/connect/binding.h"

namespace loom {

template <class R, class... A>
R invokePlainFunction(void* function, A... args) {
    return reinterpret_cast<R (*)(A...)>(function)(args...);
}

template <class R, class... A>
Binding& makePlainFunctionBinding(Binding& record, R (*function)(A...)) {
    record = Binding{};
    if (function) {
        record.object = reinterpret_cast<void*>(function);
        record.function = reinterpret_cast<GenericFunction>(&invokePlainFunction<R, A...>);
    }
    return record;
}

// Calls a binding of signature R (A...); the binding must not be empty.
template <class R, class... A>
R callPlainFunctionBinding(const Binding& binding, A... args) {
    return reinterpret_cast<R (*)(void*, A...)>(binding.function)(binding.object, args...);
}

#define ZRK_ACCESS_DELEGATE(N, R, ARGS)                                                  \
    using AccessDelegate##N = R(*) ARGS;                                                 \
    inline Binding& makeAccessDelegate##N(Binding& record, AccessDelegate##N function) { \
        return makePlainFunctionBinding(record, function);                               \
    }
#include "framework/component/access_delegates.def"
#undef ZRK_ACCESS_DELEGATE

}  // namespace loom
