// What the platform's generated composites share beyond the control scheme:
// the port objects of their port table, one parameter filter per filtered
// child, the children made through the types of a type table, the
// publication of the ports and the parameter proxies of the filtered
// children. A composite runs the steps in its own construction order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/composite/composite_component.h"
#include "framework/generated/filtered_child.h"
#include "framework/generated/parameter_filter.h"
#include "framework/port/port.h"
#include "platform/types/component_type_table.h"
#include "platform/types/typed_child.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

// A composite's children in child order and the order in which it makes
// their types' factories.
struct TypedChildTable {
    const TypedChildRow* rows;
    size_t count;
    const char* const* factoryOrder;
    size_t factoryCount;
};

class TypedComposite : public loom::CompositeComponent {
public:
    // Element `element` of the port in row `row` of the port table.
    loom::Port* port(size_t row, uint32_t element = 0) const { return ports_[row][element].get(); }
    // The child at index `index` of the child table.
    loom::ComponentBase* child(size_t index) const { return children_[index]; }
    // The filter of the filtered child `instanceName`, or null.
    const ParameterFilter* filterOf(const std::string& instanceName) const;
    const loom::ChildParameterProxies& childParameterProxies() const { return proxies_; }

protected:
    TypedComposite(const char* qualifiedName, loom::SimulationEngine* engine, const loom::Params& params,
                   const loom::CompositeDescription& description, const TypedChildTable& children);
    ~TypedComposite() override;

    template <class PortClass>
    PortClass& portAs(size_t row, uint32_t element = 0) {
        return static_cast<PortClass&>(*ports_[row][element]);
    }
    // Every element of the port in row `row`; std::out_of_range past the table.
    const std::vector<std::unique_ptr<loom::Port>>& portElements(size_t row) const { return ports_.at(row); }

    void buildPorts();
    void buildFilters();
    // Creates every child through one factory per type, each with its share
    // of the properties and the values the composite passes. std::runtime_error
    // naming the composite, the child and its type when a child is not
    // created or is of another class, or when `types` lacks a child's type.
    void createChildren(const ComponentTypeTable& types);
    // Publishes every port object under its name, an array's elements under
    // the name and "[index]": inputs as slave ports, outputs as master ports.
    void publish_own_ports();

    void releaseBeforeAdapter() override;
    void onQEDIMapPopulated() override;

private:
    struct FilteredChild {
        std::string instanceName;
        std::unique_ptr<ParameterFilter> filter;
    };

    // Every own parameter as the children receive it: "1"/"0", decimal, or
    // the text as it stands.
    loom::Params ownValues() const;

    const TypedChildTable childTable_;
    std::vector<std::vector<std::unique_ptr<loom::Port>>> ports_;
    std::vector<FilteredChild> filters_;
    // In child order; owned by the component base.
    std::vector<loom::ComponentBase*> children_;
    loom::ChildParameterProxies proxies_;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
