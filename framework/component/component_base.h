// The interface of every component: a named node of the component tree that
// offers named ports. Components allocate through their allocation domain.
#pragma once

#include <cstdint>
#include <string>

#include "framework/component/mt_domain.h"
#include "framework/connect/node.h"

namespace loom {

class Port;

class ComponentBase : public MTDomainBase, public Node {
public:
    // The published port of that name; never null: a missing name prints
    // the component's port listing and answers the process's null port.
    virtual Port* findPort(const std::string& name) = 0;
    // findPort of the element name "name[index]".
    virtual Port* findPortIndexed(const std::string& name, int32_t index) = 0;
    // The published port of that name, or null, silently.
    virtual Port* lookupPort(const std::string& name) = 0;
    virtual Port* lookupPortIndexed(const std::string& name, int32_t index) = 0;
};

}  // namespace loom
