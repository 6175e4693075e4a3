// The factory of a generated leaf type: the shared generated factory over
// the type's row (framework/generated/component_factory_base.h), under the
// name `<Name>_ComponentFactoryClass`, with the creation function
// `create_<Name>_factory` that the leaf types of the peripherals keep.
#pragma once

#include "framework/generated/component_factory_base.h"

// Defines both in the enclosing namespace; the creation function makes a new
// factory that the caller releases.
#define ZRK_DEFINE_LEAF_FACTORY(Name, ROW)                \
    ZRK_GENERATED_FACTORY_CLASS(Name, ROW)                \
    ::loom::ComponentFactory* create_##Name##_factory() { \
        return new Name##_ComponentFactoryClass;          \
    }
