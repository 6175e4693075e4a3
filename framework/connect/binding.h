// Bindings: an object and a type-safe thunk that calls one of its member
// functions. The thunk is generated per member function, so the object
// pointer is already adjusted to the member's class when the binding is made
// and virtual functions dispatch through the member-function pointer itself.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

namespace loom {

// Any function pointer, stored untyped; the typed connector that calls it
// turns it back into the exact thunk type it was made from.
using GenericFunction = void (*)();

// The identity handed to call-id behaviours: the connector the call was made
// through (or the invocation point of a forwarding connector) and a sequence
// number.
struct CallId {
    const void* connector = nullptr;
    uint64_t sequence = 0;

    // The sequence of an id set by a forwarding call list.
    static constexpr uint64_t kForwarded = ~uint64_t(0);

    friend bool operator==(const CallId& a, const CallId& b) {
        return a.connector == b.connector && a.sequence == b.sequence;
    }
};

// One implementation: `function` is called with `object` first. Two bindings
// are equal when both words are equal: the thunk names the member function
// and the object pointer already carries the base-class adjustment.
struct Binding {
    void* object = nullptr;
    GenericFunction function = nullptr;

    friend bool operator==(const Binding& a, const Binding& b) {
        return a.object == b.object && a.function == b.function;
    }
    friend bool operator!=(const Binding& a, const Binding& b) { return !(a == b); }
};

template <class M>
struct MemberTraits;

template <class C, class R, class... A>
struct MemberTraits<R (C::*)(A...)> {
    using Class = C;
    using Signature = R(A...);
};

template <class C, class R, class... A>
struct MemberTraits<R (C::*)(A...) const> {
    using Class = const C;
    using Signature = R(A...);
};

template <class C, class R, class... A>
struct MemberTraits<R (C::*)(A...) noexcept> : MemberTraits<R (C::*)(A...)> {};

template <class C, class R, class... A>
struct MemberTraits<R (C::*)(A...) const noexcept> : MemberTraits<R (C::*)(A...) const> {};

template <auto Member>
using MemberClass = typename MemberTraits<decltype(Member)>::Class;

template <auto Member>
using MemberSignature = typename MemberTraits<decltype(Member)>::Signature;

// The thunk of one member function: R (void* object, A...).
template <auto Member, class Signature = MemberSignature<Member>>
struct MemberThunk;

template <auto Member, class R, class... A>
struct MemberThunk<Member, R(A...)> {
    static R call(void* object, A... args) {
        return (static_cast<MemberClass<Member>*>(object)->*Member)(std::forward<A>(args)...);
    }
};

inline void* erasedObject(const volatile void* object) {
    return const_cast<void*>(object);
}

// Binds `Member` to `object`; an object of a derived class is converted to
// the member's class here, which applies any base-class offset once.
template <auto Member>
Binding bindMember(MemberClass<Member>* object) {
    return Binding{erasedObject(object), reinterpret_cast<GenericFunction>(&MemberThunk<Member>::call)};
}

// A member function bound with a stored argument: the connector lists the
// adapter's own binding, whose thunk calls the member with (stored argument,
// the behaviour's argument). Lets one member function serve many connectors,
// each adapter storing its connector's index.
struct BindingAdapter {
    uint64_t storedArgument = 0;
    void* object = nullptr;
    GenericFunction function = nullptr;
    Binding binding;

    // Equal when the stored argument, the object and the member are equal.
    bool sameTarget(const BindingAdapter& other) const {
        return storedArgument == other.storedArgument && object == other.object && function == other.function;
    }
};

// The thunk that an adapter's binding points at.
template <class R, class... A>
R callBindingAdapter(void* record, A... arguments) {
    const auto* adapter = static_cast<const BindingAdapter*>(record);
    auto member = reinterpret_cast<R (*)(void*, uint32_t, A...)>(adapter->function);
    return member(adapter->object, static_cast<uint32_t>(adapter->storedArgument),
                  std::forward<A>(arguments)...);
}

template <class Signature>
struct AdapterSignature;

template <class R, class... A>
struct AdapterSignature<R(uint32_t, A...)> {
    using Behaviour = R(A...);
    static GenericFunction forwarder() {
        return reinterpret_cast<GenericFunction>(&callBindingAdapter<R, A...>);
    }
};

// An adapter for a member R (uint32_t stored, A... arguments), serving a
// connector of signature R (A...).
template <auto Member>
std::unique_ptr<BindingAdapter> makeBindingAdapter(MemberClass<Member>* object, uint32_t storedArgument) {
    using Adapted = AdapterSignature<MemberSignature<Member>>;
    auto adapter = std::make_unique<BindingAdapter>();
    adapter->storedArgument = storedArgument;
    adapter->object = erasedObject(object);
    adapter->function = reinterpret_cast<GenericFunction>(&MemberThunk<Member>::call);
    adapter->binding = Binding{adapter.get(), Adapted::forwarder()};
    return adapter;
}

}  // namespace loom
