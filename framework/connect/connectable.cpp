#include "framework/connect/connectable.h"

#include <typeinfo>

namespace loom {

std::string Connectable::getTypeName() const {
    return runtimeTypeName(typeid(*this));
}

std::string Connectable::getHierarchicalName() const {
    return joinHierarchicalName(getParent(), getName());
}

const std::string& Connectable::getProtocolName() const {
    static const std::string kNone;
    return kNone;
}

// Equal type information is the same most-derived class and so the same
// getTypeName. Unequal type information may still be one class: each shared
// object can hold its own copy, and a stand-in may answer another class's
// name; the names decide those.
bool sameDynamicType(const Connectable& a, const Connectable& b) {
    if (typeid(a) == typeid(b)) return true;
    return a.getTypeName() == b.getTypeName();
}

}  // namespace loom
