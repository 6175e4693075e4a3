// The global registry of named components, found as "loom.ComponentRegistry"
// (revision 0) in the global interface registry.
#pragma once

#include "runtime/ca_interface.h"

namespace loom {

class ComponentRegistry : public quorix::CAInterface {
public:
    // The named component's interface root, or null.
    virtual quorix::CAInterface* findComponent(const char* name) = 0;
};

}  // namespace loom
