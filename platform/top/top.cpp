/*
 * Assembles the top from constant tables: the base class receives the composite's description and
 * its child table, and the wiring receives the link rows. The wiring holds this object as its host
 * and resolves the instance names in the rows through wiredChild, while ownPort refuses, as no row
 * ends at the top itself.
 */
#include "platform/top/top.h"

#include <cstring>
#include <iterator>
#include <stdexcept>

#include "platform/top/top_children.h"
#include "platform/top/top_wiring.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace top {
namespace {

// clang-format off
const loom::CompositeDescription kTopDescription = {
    kTypeName,
    kProperties.data(),
    kParameters.data(), kParameters.size(),
    kAccessorOrder.data(), kAccessorOrder.size(),
    nullptr, 0,
};
// clang-format on

const TypedChildTable kTopChildren = {kChildren, kChildCount, kFactoryOrder, std::size(kFactoryOrder)};

}  // namespace
}  // namespace top

Component__ZRK_TQB2_Tessel_Z44_UVO::Component__ZRK_TQB2_Tessel_Z44_UVO(const char* qualifiedName,
                                                                       loom::SimulationEngine* engine,
                                                                       const loom::Params& params,
                                                                       const ComponentTypeTable& types)
    : TypedComposite(qualifiedName, engine, params, top::kTopDescription, top::kTopChildren),
      wiring_(*this, *this, top::kWiring) {
    // The order matters: wiredChild hands out components through child(c), so the children have to
    // exist before connectChildren runs the rows.
    buildFilters();
    createChildren(types);
    connectChildren();
    applyOwnParameters();
}

Component__ZRK_TQB2_Tessel_Z44_UVO::~Component__ZRK_TQB2_Tessel_Z44_UVO() = default;

Component__ZRK_TQB2_UVO* Component__ZRK_TQB2_Tessel_Z44_UVO::board() const {
    return dynamic_cast<Component__ZRK_TQB2_UVO*>(child(top::kBoardChild));
}

loom::Port* Component__ZRK_TQB2_Tessel_Z44_UVO::ownPort(uint32_t, uint32_t) {
    throw std::logic_error("the top has no ports of its own to wire");
}

loom::ComponentBase* Component__ZRK_TQB2_Tessel_Z44_UVO::wiredChild(const char* instance) {
    // The position in kChildren is also the index child() takes: "cpu1" matches row 2 and yields
    // child(2), so the rows and the creation order must stay the same.
    for (size_t c = 0; c < top::kChildCount; ++c) {
        if (std::strcmp(top::kChildren[c].instanceName, instance) == 0) return child(c);
    }
    throw std::logic_error(std::string("the top has no child '") + instance + "'");
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
