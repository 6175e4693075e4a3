#include "platform/wiring/typed_wiring_host.h"

#include <cstring>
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
    for (size_t c = 0; c < childCount_; ++c) {
        if (std::strcmp(children_[c].instanceName, instance) == 0) return composite_.child(c);
    }
    throw std::logic_error(compositeName_ + " has no child '" + instance + "'");
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
