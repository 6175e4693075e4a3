// Named nodes: components, ports and connectors form one tree of them.
#pragma once

#include <string>
#include <typeinfo>
#include <utility>

namespace loom {

class Node {
public:
    virtual ~Node() = default;
    virtual std::string getName() const = 0;
    // The run-time type name of the most-derived class, one leading '*' dropped.
    virtual std::string getTypeName() const = 0;
    virtual Node* getParent() const = 0;
    virtual void setParent(Node* parent) = 0;
    // The names of the ancestors and of the node joined by ".".
    virtual std::string getHierarchicalName() const = 0;
};

// The type name as the platform's type information spells it, without one
// leading '*' (no demangling).
std::string runtimeTypeName(const std::type_info& type);

// The parent's hierarchical name, ".", then `name`; `name` alone without parent.
std::string joinHierarchicalName(const Node* parent, const std::string& name);

// Supplies the node data (parent and own name) on top of `Base`.
template <class Base>
class NodeImplWithBase : public Base {
public:
    explicit NodeImplWithBase(std::string name = {}) : name_(std::move(name)) {}

    std::string getName() const override { return name_; }
    Node* getParent() const override { return parent_; }
    void setParent(Node* parent) override { parent_ = parent; }
    // The owner renames the node. Swapping, unlike assigning, lets a short
    // name give up the heap buffer of a long one.
    void setName(std::string name) { name_.swap(name); }

private:
    Node* parent_ = nullptr;
    std::string name_;
};

}  // namespace loom
