/*
 * Keeps the owned children in a list, with a count that follows each change.
 */
#include "framework/component/child_components.h"

#include "framework/component/component_base.h"

namespace loom {

void ChildComponents::add(ComponentBase* child) {
    children_.push_back(child);
    ++count_;
}

void ChildComponents::remove(ComponentBase* child) {
    for (auto it = children_.begin(); it != children_.end();) {
        if (*it == child) {
            it = children_.erase(it);
            --count_;
        } else {
            ++it;
        }
    }
}

void ChildComponents::deleteAll() {
    std::list<ComponentBase*> children;
    // Emptied before the deletions, so a child's destructor that calls remove cannot disturb the
    // list being walked.
    children.swap(children_);
    count_ = 0;
    for (ComponentBase* child : children) delete child;
}

}  // namespace loom
