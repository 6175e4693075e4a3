// Names for the subcomponents that bus components create.
#pragma once

#include <string>

namespace loom {
class Component;
}  // namespace loom

namespace qfx {

// The owner's hierarchical name, ":" and `childName`: a component constructed
// with it is named `childName` and has the hierarchical name owner.childName.
std::string makeSubcomponentName(const loom::Component& owner, const std::string& childName);

}  // namespace qfx
