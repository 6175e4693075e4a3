// A component that groups others; it adds nothing to loom::Component and is
// the base of components that are defined by what they contain or connect.
#pragma once

#include "framework/component/component.h"

namespace loom {

class GroupComponent : public Component {
public:
    using Component::Component;
};

}  // namespace loom
