#include "framework/generated/published_parameter.h"

#include <cstring>
#include <functional>

#include "debug/core/component_instance_info.h"
#include "debug/core/factory_handle.h"
#include "debug/core/qedi_target_records.h"
#include "framework/generated/component_factory_base.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace {

using Record = quorix::QEDIParameterInfo_t;
// Sees each record published under the path asked for, in list order, until
// it returns true.
using Visitor = std::function<bool(const Record&)>;

bool visitPublished(loom::ComponentFactory& factory, const std::string& path, const Visitor& visit);

// "prefix." at the front of `path`, followed by something.
bool startsWithComponent(const std::string& path, const char* prefix) {
    const std::size_t length = std::strlen(prefix);
    return path.size() > length + 1 && path.compare(0, length, prefix) == 0 && path[length] == '.';
}

// Any factory: its entries in order, as the export layer's listing reads them.
bool visitEntries(loom::ComponentFactory& factory, const std::string& path, const Visitor& visit) {
    const uint32_t count = factory.getNumberOfEntries();
    for (uint32_t i = 0; i < count; ++i) {
        const loom::ComponentInstanceInfo* entry = factory.getEntry(i);
        if (entry == nullptr || entry->targetInfo == nullptr || entry->parameterInfos == nullptr) continue;
        const std::string& instance = entry->instancePath;
        if (!instance.empty() && !startsWithComponent(path, instance.c_str())) continue;
        const char* name = instance.empty() ? path.c_str() : path.c_str() + instance.size() + 1;
        for (uint32_t p = 0; p < entry->parameterCount; ++p) {
            if (std::strcmp(entry->parameterInfos[p].name, name) == 0 && visit(entry->parameterInfos[p]))
                return true;
        }
    }
    return false;
}

// A child's records as its parent publishes them: `rest` is the path below
// the child, which is also the key of the parent's filter entry.
bool visitChild(const loom::GeneratedChildRow& child, const std::string& rest, const Visitor& visit) {
    const loom::FactoryHandle factory(child.makeFactory());
    if (child.makeFilter == nullptr) return visitPublished(*factory, rest, visit);
    const std::unique_ptr<ParameterFilter> filter = child.makeFilter();
    const loom::ParameterRow* entry = filter->find(rest);
    if (entry == nullptr) return visitPublished(*factory, rest, visit);
    if (ParameterFilter::hides(*entry)) return false;
    return visitPublished(*factory, rest, [&](const Record& record) {
        return visit(ParameterFilter::published(*entry, record));
    });
}

// A generated factory: its own parameters, then each child whose instance
// name begins the path, in child order.
bool visitGenerated(const loom::GeneratedTypeRow& row, const std::string& path, const Visitor& visit) {
    const loom::ComponentInstanceInfo own = loom::ownEntryOf(row);
    for (uint32_t p = 0; p < own.parameterCount; ++p) {
        if (path == own.parameterInfos[p].name && visit(own.parameterInfos[p])) return true;
    }
    for (uint32_t i = 0; i < row.childCount; ++i) {
        const loom::GeneratedChildRow& child = row.children[i];
        if (!startsWithComponent(path, child.instanceName)) continue;
        if (visitChild(child, path.substr(std::strlen(child.instanceName) + 1), visit)) return true;
    }
    return false;
}

bool visitPublished(loom::ComponentFactory& factory, const std::string& path, const Visitor& visit) {
    if (const auto* generated = dynamic_cast<const ComponentFactoryBase*>(&factory))
        return visitGenerated(generated->row(), path, visit);
    return visitEntries(factory, path, visit);
}

}  // namespace

std::optional<quorix::QEDIParameterInfo_t> findPublishedParameter(loom::ComponentFactory& factory,
                                                                  const std::string& path) {
    std::optional<Record> found;
    visitPublished(factory, path, [&found](const Record& record) {
        found = record;
        return true;
    });
    return found;
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
