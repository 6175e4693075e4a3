// What a generated parent does for each child: build the child's property
// map through the child's filter and create the child, and, once its debug
// interfaces are known, put a parameter proxy in front of each filtered
// child's debug interface.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "debug/core/basic_component_factory.h"
#include "debug/core/params.h"
#include "framework/generated/generated_type_row.h"
#include "framework/generated/parameter_filter.h"
#include "framework/generated/qedi_parameter_proxy.h"
#include "framework/protocol/signature_types.h"

namespace loom {

// The child's map: the parent's entries "<instance>.<rest>" as "<rest>";
// each hidden entry of `filter` (may be null) gets the value `child` says the
// parent passes, replacing a given one; each override entry gets the
// filter's default unless its key was given. `parentValues` holds every own
// parameter of the parent (given value or default text).
Params filteredChildProperties(const Params& parentProperties, const Params& parentValues,
                               const GeneratedChildRow& child, const ParameterFilter* filter);

// Creates `child` through its factory's instantiateComponent under
// "<parentName>:<instance>" with the map above, then releases the factory.
ComponentBase* instantiateFilteredChild(const std::string& parentName, const Params& parentProperties,
                                        const Params& parentValues, const GeneratedChildRow& child,
                                        const ParameterFilter* filter, SimulationEngine* engine);

// The parent's proxies: made on the first fill of its map of debug
// interfaces, one per filtered child that offers "quorix.QEDI2"; deleted by
// clear(), after the children's "terminate". The published map keeps the
// children's own interfaces.
class ChildParameterProxies {
public:
    struct FilteredChild {
        std::string instanceName;
        const ParameterFilter* filter;
    };

    void create(const std::vector<FilteredChild>& children, const InterfaceMap& interfaces);
    void clear() { proxies_.clear(); }
    // The proxy in front of `instanceName`, or null.
    QEDIParameterProxy* find(const std::string& instanceName) const;

private:
    std::vector<std::pair<std::string, std::unique_ptr<QEDIParameterProxy>>> proxies_;
};

}  // namespace loom
