// The factories a composite makes once per child type while it builds its
// children.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "debug/core/component_factory.h"
#include "platform/types/component_type_table.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

// The child factories of one construction: one for each type of `order`
// that `types` has, made in that order and released in the same order when
// the construction ends. A maker that throws leaves its type without a
// factory and its reason kept.
class ChildFactories {
public:
    ChildFactories(const ComponentTypeTable& types, const char* const* order, size_t count);
    ~ChildFactories();
    ChildFactories(const ChildFactories&) = delete;
    ChildFactories& operator=(const ChildFactories&) = delete;

    // The factory of `typeName`, or null.
    loom::ComponentFactory* find(std::string_view typeName) const;
    // Why the factory of `typeName` could not be made; empty when it was.
    std::string failure(std::string_view typeName) const;

private:
    void releaseAll();

    std::vector<std::pair<const char*, loom::ComponentFactory*>> factories_;
    std::vector<std::pair<const char*, std::string>> failures_;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
