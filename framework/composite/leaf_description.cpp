/*
 * Turns a leaf's static records and storage rows into the table form that the composite base
 * reads. The first request for a type row builds the tables under a lock and stores them in a
 * process-wide registry; later requests find them by the row's address. The finished view only
 * points into vectors held beside it, so both must stay together and unchanged.
 */
#include "framework/composite/leaf_description.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/composite/composite_component.h"
#include "framework/composite/leaf_properties.h"
#include "framework/composite/port_only_wrapper.h"
#include "framework/generated/generated_type_records.h"

namespace loom {
namespace leaf_description_detail {

CompositeParameterKind kindOf(uint32_t dataType) {
    switch (dataType) {
        case quorix::QEDI_PARAM_BOOL:
            return CompositeParameterKind::kBool;
        case quorix::QEDI_PARAM_STRING:
            return CompositeParameterKind::kText;
        // Every data type other than boolean and string is handled as an integer.
        default:
            return CompositeParameterKind::kInt;
    }
}

CompositeParameterRow parameterRowOf(const quorix::QEDIParameterInfo_t& record, const LeafDescription& leaf) {
    const CompositeParameterKind kind = kindOf(record.dataType);
    CompositeParameterRow row{record.name,
                              record.id,
                              kind,
                              kind == CompositeParameterKind::kBool ? uint8_t{1} : uint8_t{64},
                              false,
                              record.minValue,
                              record.maxValue,
                              record.defaultValue,
                              record.defaultString,
                              record.description,
                              record.isRunTime != 0};
    // A storage row replaces the default width and sign of the parameter with the same id: for id
    // 7, a row {7, 32, true} turns 64 bits unsigned into 32 bits signed. Should an id occur twice,
    // the later row wins.
    for (size_t i = 0; i < leaf.storageCount; ++i) {
        if (leaf.storage[i].id != record.id) continue;
        row.widthBits = leaf.storage[i].widthBits;
        row.isSigned = leaf.storage[i].isSigned;
    }
    return row;
}

struct BuiltLeaf {
    explicit BuiltLeaf(const LeafDescription& leaf)
        : properties(leafProperties(*leaf.type->type, leaf.texts)) {
        const ComponentInstanceInfo own = ownEntryOf(*leaf.type);
        for (uint32_t i = 0; i < own.parameterCount; ++i) {
            parameters.push_back(parameterRowOf(own.parameterInfos[i], leaf));
            accessorOrder.push_back(own.parameterInfos[i].id);
        }
        // Taken only after the loops, because a push_back may reallocate a vector and leave
        // earlier data() pointers dangling. A leaf without a port table gets a null pointer and a
        // count of 0.
        view = {leaf.type->type->typeName,
                properties.data(),
                parameters.data(),
                parameters.size(),
                accessorOrder.data(),
                accessorOrder.size(),
                leaf.ports ? leaf.ports->ports : nullptr,
                leaf.ports ? leaf.ports->portCount : 0};
    }
    // A copy's view would still point into the vectors of the original.
    BuiltLeaf(const BuiltLeaf&) = delete;
    BuiltLeaf& operator=(const BuiltLeaf&) = delete;

    std::vector<StaticProperty> properties;
    std::vector<CompositeParameterRow> parameters;
    std::vector<uint32_t> accessorOrder;
    CompositeDescription view;
};

// Tables of every leaf type asked for so far, by the address of its row.
struct BuiltLeafRegistry {
    std::mutex mutex;
    std::unordered_map<const GeneratedTypeRow*, const BuiltLeaf*> built;
};

BuiltLeafRegistry& builtLeafRegistry() {
    // The registry is never destroyed, so it can still be used while other static objects are
    // being torn down at exit.
    static BuiltLeafRegistry* const registry = new BuiltLeafRegistry;
    return *registry;
}

}  // namespace leaf_description_detail

const CompositeDescription& compositeDescriptionOf(const LeafDescription& leaf) {
    using namespace leaf_description_detail;
    BuiltLeafRegistry& registry = builtLeafRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    // The key is the type row alone, so the texts, storage and ports of the first description seen
    // for a row decide its tables. Holding the lock during the build keeps two threads from
    // building the same type twice. If the build throws, the entry stays null and the next call
    // tries again.
    const BuiltLeaf*& built = registry.built[leaf.type];
    if (built == nullptr) built = new BuiltLeaf(leaf);
    return built->view;
}

int64_t ownIntegerOf(const LeafDescription& leaf, const Params& given, const char* name) {
    // A name that is not an own parameter makes at() throw std::out_of_range, and text that does
    // not start with a number makes stoll throw std::invalid_argument.
    return std::stoll(ownValuesOf(compositeDescriptionOf(leaf), given).at(name));
}

}  // namespace loom
