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
// parameter of the parent (given value or default text). A hidden entry
// without a passed value, or a passed value naming no parameter of the
// parent, is a fault of the rows: std::logic_error names the key and child.
Params filteredChildProperties(const Params& parentProperties, const Params& parentValues,
                               const GeneratedChildRow& child, const ParameterFilter* filter);

// Creates `child` through its factory under "<parentName>:<instance>" with
// the map above (instantiateComponent, which logs the parameters when asked
// to, for a BasicComponentFactory; plain instantiate otherwise), then
// releases the factory, also when the child's constructor throws.
ComponentBase* instantiateFilteredChild(const std::string& parentName, const Params& parentProperties,
                                        const Params& parentValues, const GeneratedChildRow& child,
                                        const ParameterFilter* filter, SimulationEngine* engine);
// The same through `factory`, which the caller keeps (a parent that makes
// its child factories once per type).
ComponentBase* instantiateFilteredChild(ComponentFactory& factory, const std::string& parentName,
                                        const Params& parentProperties, const Params& parentValues,
                                        const GeneratedChildRow& child, const ParameterFilter* filter,
                                        SimulationEngine* engine);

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

    // On the first call only: a proxy for each child whose entry in
    // `interfaces`, under `keyPrefix` and its instance name, offers
    // "quorix.QEDI2". Later calls, also after clear(), make none.
    void create(const std::vector<FilteredChild>& children, const InterfaceMap& interfaces,
                const std::string& keyPrefix);
    void clear() { proxies_.clear(); }
    // The proxy in front of `instanceName`, or null.
    QEDIParameterProxy* find(const std::string& instanceName) const;

private:
    std::vector<std::pair<std::string, std::unique_ptr<QEDIParameterProxy>>> proxies_;
    bool created_ = false;
};

}  // namespace loom
