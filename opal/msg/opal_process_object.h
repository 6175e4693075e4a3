#pragma once
// Objects of which the process holds one, whichever copy of the Opal layer
// asks: a library that carries its own copy (the processor-model library)
// finds the program's in the named singleton registry.

#include "runtime/singleton_registry.h"

namespace opal {
namespace r0main {

// The object under key: found in the registry, or made and registered there
// by the first copy that asks. Callers cache it; it lives as long as its
// registration.
template <class T>
T* findOrMakeProcessObject(const char* key) {
    if (auto* found = static_cast<T*>(findSingleton(key, false))) return found;
    auto* made = new T();
    registerSingleton(key, made);
    return made;
}

}  // namespace r0main
}  // namespace opal
