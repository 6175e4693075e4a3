// The factory of the clock library components: no metadata, and the
// parameter map is not read.
#pragma once

#include <string>

#include "debug/core/basic_component_factory.h"

namespace loom {

template <class T>
class SchedulerComponentFactory0 : public BasicComponentFactory {
public:
    // Allocated through the component allocator, which gets the memory back
    // when the constructor throws.
    ComponentBase* instantiate(const std::string& name, SimulationEngine* engine, const Params&) override {
        return new T(name, engine);
    }
};

}  // namespace loom
