// A bound accessor: an object together with a call into it. Binding a member
// function goes through a type-safe thunk; a virtual member is dispatched at
// the time of the call.
#pragma once

#include <utility>

namespace loom {

template <typename Signature>
class QEDIAccessor;

template <typename R, typename... Args>
class QEDIAccessor<R(Args...)> {
public:
    using Thunk = R (*)(void* object, Args... args);

    QEDIAccessor() = default;
    QEDIAccessor(void* object, Thunk thunk) : object_(object), thunk_(thunk) {}

    // Binds `Member` of `object`, for example bind<&Component::readReg>(this).
    template <auto Member, typename Class>
    static QEDIAccessor bind(Class* object) {
        return QEDIAccessor(static_cast<void*>(object), &callMember<Class, Member>);
    }

    // Only an accessor with something to call is set; an unset one is never called.
    bool isSet() const { return thunk_ != nullptr; }

    R operator()(Args... args) const { return thunk_(object_, std::forward<Args>(args)...); }

private:
    template <typename Class, auto Member>
    static R callMember(void* object, Args... args) {
        return (static_cast<Class*>(object)->*Member)(std::forward<Args>(args)...);
    }

    void* object_ = nullptr;
    Thunk thunk_ = nullptr;
};

}  // namespace loom
