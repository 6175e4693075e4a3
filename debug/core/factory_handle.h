// Holding a factory: a factory is released, never deleted, by its holder.
#pragma once

#include <memory>

#include "debug/core/component_factory.h"

namespace loom {

struct ReleaseFactory {
    void operator()(ComponentFactory* factory) const { factory->release(); }
};

// A factory held until the end of its holder's scope.
using FactoryHandle = std::unique_ptr<ComponentFactory, ReleaseFactory>;

}  // namespace loom
