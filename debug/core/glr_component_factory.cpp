#include "debug/core/glr_component_factory.h"

namespace loom {

void GLRComponentFactory::addReference() {
    ++references_;
}

void GLRComponentFactory::release() {
    if (--references_ == 0) delete this;
}

}  // namespace loom
