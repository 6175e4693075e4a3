#pragma once
// The callable through which an add-on reaches the component that owns its
// instance: an opaque object and a free function called with the object
// first, returning an error code.

#include "opal/core/opal_error_code.h"

namespace opal {
namespace r0main {

// The default of every delegate: ignores its arguments, answers
// E_not_implemented and fills no out-parameter. One instantiation per call
// signature.
template <class... Args>
OpalErrorCode notImplementedDelegate(void*, Args...) {
    return E_not_implemented;
}

// One type per call signature: OpalDelegate<const Info&, Result&> calls
// function(object, info, result).
template <class... Args>
class OpalDelegate {
public:
    using Function = OpalErrorCode (*)(void* object, Args... args);

    // Object and function are always set together.
    void set(void* object, Function function) {
        object_ = object;
        function_ = function;
    }
    // Binds a member function of object through a type-safe stub:
    // delegate.bind<&Component::readRegister>(component).
    template <auto Member, class T>
    void bind(T* object) {
        set(object, &memberStub<Member, T>);
    }
    void reset() { set(nullptr, &notImplementedDelegate<Args...>); }

    OpalErrorCode operator()(Args... args) const { return function_(object_, args...); }

    void* object() const { return object_; }

private:
    template <auto Member, class T>
    static OpalErrorCode memberStub(void* object, Args... args) {
        return (static_cast<T*>(object)->*Member)(args...);
    }

    void* object_ = nullptr;
    Function function_ = &notImplementedDelegate<Args...>;
};

}  // namespace r0main
}  // namespace opal
