#include "tools/docref/instance_resets.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "framework/composite/composite_component.h"
#include "framework/generated/filtered_child.h"
#include "platform/board/board_children.h"
#include "platform/board/board_parameters.h"
#include "platform/board/board_properties.h"
#include "platform/hlx200/hlx200_children.h"
#include "platform/hlx200/hlx200_parameters.h"
#include "platform/hlx200/hlx200_properties.h"
#include "platform/top/top_children.h"
#include "platform/top/top_parameters.h"
#include "tools/docref/board_instances.h"

namespace zrk::docref {
namespace {

namespace platform = ZRK_TQB2_Tessel_Z44_UVO_NMS;

// A composite of the platform: its type, own parameters and children.
struct Composite {
    const char* typeName;
    loom::CompositeDescription description;
    const platform::TypedChildRow* children;
    size_t childCount;
};

template <class Parameters>
constexpr Composite composite(const char* typeName, const Parameters& parameters,
                              const platform::TypedChildRow* children, size_t childCount) {
    return {typeName,
            {typeName, nullptr, parameters.data(), parameters.size(), nullptr, 0, nullptr, 0},
            children,
            childCount};
}

// The top first.
const Composite kComposites[] = {
    composite(platform::top::kTypeName, platform::top::kParameters, platform::top::kChildren,
              platform::top::kChildCount),
    composite(platform::kBoardTypeName, platform::board::kParameters, platform::board::kChildren,
              platform::board::kChildCount),
    composite(platform::kHLX200TypeName, platform::hlx200::kParameters, platform::hlx200::kChildren,
              platform::hlx200::kChildCount),
};
constexpr const char* kBoardInstance = "zrk_tqb2";

const Composite* compositeOf(const std::string& typeName) {
    for (const Composite& composite : kComposites) {
        if (typeName == composite.typeName) return &composite;
    }
    return nullptr;
}

const platform::TypedChildRow& childOf(const Composite& parent, const std::string& instance) {
    for (size_t c = 0; c < parent.childCount; ++c) {
        if (instance == parent.children[c].instanceName) return parent.children[c];
    }
    throw std::logic_error(std::string(parent.typeName) + " has no child '" + instance + "'");
}

// What `parent`, built from `given`, gives its child `instance`; `parent`
// becomes the child's composite, or null for a leaf.
loom::Params childProperties(const Composite*& parent, const loom::Params& given,
                             const std::string& instance) {
    if (!parent) throw std::logic_error("'" + instance + "' is below a component without children");
    const platform::TypedChildRow& child = childOf(*parent, instance);
    const std::unique_ptr<ParameterFilter> filter = child.makeFilter ? child.makeFilter() : nullptr;
    const loom::GeneratedChildRow row{child.instanceName, nullptr, child.makeFilter, child.passedValues,
                                      child.passedValueCount};
    const loom::Params properties = loom::filteredChildProperties(
        given, loom::ownValuesOf(parent->description, given), row, filter.get());
    parent = compositeOf(child.typeName);
    return properties;
}

}  // namespace

loom::Params instanceProperties(const std::string& path, int platformType) {
    const Composite* parent = &kComposites[0];
    loom::Params given = {{std::string(kBoardInstance) + ".platform_type", std::to_string(platformType)}};
    given = childProperties(parent, given, kBoardInstance);
    for (size_t start = 0; start <= path.size();) {
        const size_t end = std::min(path.find('.', start), path.size());
        given = childProperties(parent, given, path.substr(start, end - start));
        start = end + 1;
    }
    return given;
}

InstanceValues instanceResets(const DeviceKind& kind, const loom::RegisterRow& row) {
    InstanceValues values;
    if (!kind.resetOf || row.note != loom::ResetNote::Setting) return values;
    for (const BoardInstance& instance : boardInstances()) {
        if (kind.anchor != std::string(instance.kind)) continue;
        bool mapped = false;
        for (int type = 0; type < kPlatformTypes; ++type) {
            if (instance.base[type] == kUnmapped) continue;
            const uint32_t value = kind.resetOf(row.offset, instanceProperties(instance.path, type));
            if (mapped && value != values.back().second)
                throw std::logic_error(std::string(instance.path) + " " + row.name +
                                       ": the value after reset differs between platform types");
            if (!mapped) values.emplace_back(instance.path, value);
            mapped = true;
        }
    }
    return values;
}

}  // namespace zrk::docref
