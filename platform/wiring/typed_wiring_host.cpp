/*
 * Resolves the ends of wiring rows for a composite: own ports go straight to its port table,
 * children through a name index that yields their position in the composite's child list, so
 * `children` must be in that same order.
 */
#include "platform/wiring/typed_wiring_host.h"

#include <stdexcept>
#include <utility>

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

TypedWiringHost::TypedWiringHost(TypedComposite& composite, const TypedChildRow* children, size_t childCount,
                                 std::string compositeName)
    : composite_(composite),
      children_(children),
      childCount_(childCount),
      compositeName_(std::move(compositeName)) {}

loom::Port* TypedWiringHost::ownPort(uint32_t row, uint32_t element) {
    return composite_.port(row, element);
}

loom::ComponentBase* TypedWiringHost::wiredChild(const char* instance) {
    // The keys view the table's instance names without copying them, so those texts must outlive
    // the map.
    if (rowByName_.empty()) {
        rowByName_.reserve(childCount_);
        // The first row of a name wins, as a walk of the table would find it.
        for (size_t c = 0; c < childCount_; ++c) rowByName_.emplace(children_[c].instanceName, c);
    }
    const auto found = rowByName_.find(instance);
    if (found != rowByName_.end()) return composite_.child(found->second);
    throw std::logic_error(compositeName_ + " has no child '" + instance + "'");
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
