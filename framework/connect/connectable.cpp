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

bool sameDynamicType(const Connectable& a, const Connectable& b) {
    return a.getTypeName() == b.getTypeName();
}

}  // namespace loom
