// The children of a component, in insertion order with their count; the
// list owns them.
#pragma once

#include <cstdint>
#include <list>

namespace loom {

class ComponentBase;

class ChildComponents {
public:
    ChildComponents() = default;
    ChildComponents(const ChildComponents&) = delete;
    ChildComponents& operator=(const ChildComponents&) = delete;
    ~ChildComponents() { deleteAll(); }

    void add(ComponentBase* child);
    // Removes every element equal to `child` without deleting it.
    void remove(ComponentBase* child);
    // Deletes every child in list order and empties the list.
    void deleteAll();

    const std::list<ComponentBase*>& list() const { return children_; }
    uint64_t count() const { return count_; }

private:
    std::list<ComponentBase*> children_;
    uint64_t count_ = 0;
};

}  // namespace loom
