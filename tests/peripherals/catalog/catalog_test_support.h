// A factory released at the end of its scope, and the creation functions of
// the eighteen catalogue types by name.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>

#include "debug/core/component_factory.h"
#include "debug/core/factory_handle.h"
#include "debug/core/qedi_parameter_records.h"

namespace catalog_test {

using FactoryPtr = loom::FactoryHandle;

inline FactoryPtr make(loom::ComponentFactory* (*create)()) {
    return FactoryPtr(create());
}

// The full signed range and the parameter kinds, as the records give them.
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr uint32_t kBool = quorix::QEDI_PARAM_BOOL;
constexpr uint32_t kInt = quorix::QEDI_PARAM_INT;

}  // namespace catalog_test
