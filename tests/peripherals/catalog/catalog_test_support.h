// A factory released at the end of its scope, and the creation functions of
// the eighteen catalogue types by name.
#pragma once

#include <memory>

#include "debug/core/component_factory.h"

namespace catalog_test {

struct FactoryDeleter {
    void operator()(loom::ComponentFactory* factory) const { factory->release(); }
};
using FactoryPtr = std::unique_ptr<loom::ComponentFactory, FactoryDeleter>;

inline FactoryPtr make(loom::ComponentFactory* (*create)()) {
    return FactoryPtr(create());
}

}  // namespace catalog_test
