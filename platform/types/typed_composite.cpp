/*
 * Builds a composite from its tables: ports from the port rows, filters and children from the
 * child rows. Filters have to be built before the children, because createChildren looks them up
 * by instance name and takes a missing one as "no filter". The same filters serve again when the
 * parameter proxies are created, once the interface map is populated.
 */
#include "platform/types/typed_composite.h"

#include "platform/types/child_factories.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

TypedComposite::TypedComposite(const char* qualifiedName, loom::SimulationEngine* engine,
                               const loom::Params& params, const loom::CompositeDescription& description,
                               const TypedChildTable& children)
    : CompositeComponent(qualifiedName, engine, params, description), childTable_(children) {}

TypedComposite::~TypedComposite() = default;

void TypedComposite::buildPorts() {
    const loom::CompositeDescription& table = description();
    for (size_t r = 0; r < table.portCount; ++r) {
        const loom::CompositePortRow& row = table.ports[r];
        auto& elements = ports_.emplace_back();
        // A count of 0 means a single port, which still takes one element; a count of 3 makes
        // elements 0 to 2.
        for (uint32_t e = 0; e < (row.count == 0 ? 1 : row.count); ++e) elements.emplace_back(row.make());
    }
}

void TypedComposite::buildFilters() {
    for (size_t c = 0; c < childTable_.count; ++c) {
        const TypedChildRow& row = childTable_.rows[c];
        // Only children with a filter get an entry, so filterOf returns null for the others.
        if (row.makeFilter) filters_.push_back({row.instanceName, row.makeFilter()});
    }
}

const ParameterFilter* TypedComposite::filterOf(const std::string& instanceName) const {
    for (const FilteredChild& entry : filters_) {
        if (entry.instanceName == instanceName) return entry.filter.get();
    }
    return nullptr;
}

loom::Params TypedComposite::ownValues() const {
    const loom::CompositeDescription& table = description();
    loom::Params values;
    for (size_t row = 0; row < table.parameterCount; ++row) {
        const loom::CompositeParameterRow& parameter = table.parameters[row];
        // Every value becomes text: text parameters as they are, all other kinds as decimal
        // numbers.
        values[parameter.name] = parameter.kind == loom::CompositeParameterKind::kText
                                     ? textParameter(row)
                                     : std::to_string(integerParameter(row));
    }
    return values;
}

void TypedComposite::createChildren(const ComponentTypeTable& types) {
    const std::string path = getHierarchicalName();
    const loom::Params values = ownValues();
    // Lives until this function returns or throws, so children of the same type share one factory
    // and all factories are released after the last child.
    const ChildFactories factories(types, childTable_.factoryOrder, childTable_.factoryCount);
    for (size_t c = 0; c < childTable_.count; ++c) {
        const TypedChildRow& row = childTable_.rows[c];
        // Throws for a type that the table lacks, before anything is created for this row;
        // children from earlier rows have been added by then.
        const ComponentTypeRow& type = typeOfChild(types, row, path);
        loom::ComponentBase* created = createTypedChild(factories, path, parameters_, values, row, type,
                                                        filterOf(row.instanceName), engine_);
        addChild(created, row.instanceName);
        // Keeps the children in row order, next to their registration by name in addChild.
        children_.push_back(created);
    }
}

void TypedComposite::publish_own_ports() {
    const loom::CompositeDescription& table = description();
    for (size_t r = 0; r < table.portCount; ++r) {
        const loom::CompositePortRow& row = table.ports[r];
        const bool slave = row.role == loom::CompositePortRole::kSlave;
        // A count of 0 publishes under the plain name, while a count of 1 publishes an indexed
        // port with index 0. Both have one element, so the count decides the form.
        if (row.count == 0) {
            if (slave)
                publishSlavePort(row.name, port(r));
            else
                publishMasterPort(row.name, port(r));
            continue;
        }
        for (uint32_t e = 0; e < row.count; ++e) {
            if (slave)
                publishSlavePortIndexed(row.name, port(r, e), e);
            else
                publishMasterPortIndexed(row.name, port(r, e), e);
        }
    }
}

void TypedComposite::releaseBeforeAdapter() {
    proxies_.clear();
}

void TypedComposite::onQEDIMapPopulated() {
    std::vector<loom::ChildParameterProxies::FilteredChild> filtered;
    // The proxies are given plain pointers; filters_ keeps ownership of the filters.
    for (const FilteredChild& entry : filters_) filtered.push_back({entry.instanceName, entry.filter.get()});
    proxies_.create(filtered, subtreeInterfaces_, namePrefix_);
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
