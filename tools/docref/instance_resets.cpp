/*
 * Works out what a register holds after reset at the board's instances by replaying how an
 * instance gets its properties. A walk starts at the top composite with the platform type as the
 * only given property; each step down turns the parent's map into the child's and moves on to the
 * child's composite. The final map goes to the kind's own reset computation, once for each
 * platform type that maps the instance. The values are then folded into one per group of types or,
 * failing that, one per instance.
 */
#include "tools/docref/instance_resets.h"

#include <algorithm>
#include <memory>
#include <optional>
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

// Keeps pointers into the parameter and child tables instead of copying them, so the tables must
// outlive the result. The description gets only the type name and own parameters; its remaining
// pointers are null with counts of 0.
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
// Used both as the key prefix of the platform type and as the child looked up below the top, so it
// must match the instance name in the top's child rows.
constexpr const char* kBoardInstance = "zrk_tqb2";

// Null is an ordinary answer here: it marks a type without a child table, and childProperties
// throws only if a path tries to go below it.
const Composite* compositeOf(const std::string& typeName) {
    for (const Composite& known : kComposites) {
        if (typeName == known.typeName) return &known;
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
    // Owned here because the call below takes only a raw pointer; a row without a filter factory
    // passes null.
    const std::unique_ptr<ParameterFilter> filter = child.makeFilter ? child.makeFilter() : nullptr;
    const loom::GeneratedChildRow row{child.instanceName, nullptr, child.makeFilter, child.passedValues,
                                      child.passedValueCount};
    const loom::Params properties = loom::filteredChildProperties(
        given, loom::ownValuesOf(parent->description, given), row, filter.get());
    // Moved on only after the parent's description has been used above. `child` stays valid, as it
    // refers to the table and not to `parent`.
    parent = compositeOf(child.typeName);
    return properties;
}

}  // namespace

loom::Params instanceProperties(const std::string& path, int platformType) {
    const Composite* parent = &kComposites[0];
    loom::Params given = {{std::string(kBoardInstance) + ".platform_type", std::to_string(platformType)}};
    given = childProperties(parent, given, kBoardInstance);
    // For "hlx200.sys_ppu" the first pass takes characters 0 to 5 and sets start to 7; the second
    // finds no dot, so end is the size, 14, and start becomes 15, which ends the loop. An empty
    // path still makes one pass, looking up a child with an empty name.
    for (size_t start = 0; start <= path.size();) {
        const size_t end = std::min(path.find('.', start), path.size());
        given = childProperties(parent, given, path.substr(start, end - start));
        start = end + 1;
    }
    return given;
}

InstanceResets instanceResets(const DeviceKind& kind, const loom::RegisterRow& row) {
    InstanceResets resets;
    if (!kind.resetOf || row.note != loom::ResetNote::Setting) return resets;
    resets.computed = true;
    // The value of each group of types (0 and 1, 2 and 3) while all agree.
    std::optional<uint32_t> group[2];
    // `shared` holds while all instances agree within each group of types, `constant` while each
    // instance agrees with itself across types. Values 1 below type 2 and 5 from type 2 at every
    // instance are shared but not constant; 1 at one instance and 2 at another, at every type, are
    // constant but not shared.
    bool shared = true, constant = true;
    for (const BoardInstance& instance : boardInstances()) {
        if (kind.anchor != std::string(instance.kind)) continue;
        std::optional<uint32_t> own;
        for (int type = 0; type < kPlatformTypes; ++type) {
            if (instance.base[type] == kUnmapped) continue;
            const uint32_t value = kind.resetOf(row.offset, instanceProperties(instance.path, type));
            std::optional<uint32_t>& inGroup = group[type < 2 ? 0 : 1];
            shared &= !inGroup || *inGroup == value;
            constant &= !own || *own == value;
            if (!inGroup) inGroup = value;
            if (!own) {
                own = value;
                resets.perInstance.emplace_back(instance.path, value);
            }
        }
    }
    if (shared) {
        // A group that no instance is mapped in takes the other group's value; with no mapped
        // instance at all, both fall back to the row's own reset.
        resets.reset = group[0].value_or(group[1].value_or(row.reset));
        resets.resetFromType2 = group[1].value_or(resets.reset);
        resets.perInstance.clear();
    } else if (!constant) {
        throw std::logic_error(std::string(row.name) +
                               ": instances differ, and an instance's value differs between platform types");
    }
    return resets;
}

}  // namespace zrk::docref
