// Everything that can be bound: ports and connectors.
#pragma once

#include <string>

#include "framework/connect/interceptor.h"
#include "framework/connect/interned_name.h"
#include "framework/connect/node.h"

namespace loom {

class Connectable : public Node {
public:
    using EdgeLabelRef = Interceptor::EdgeLabelRef;

    explicit Connectable(const std::string& name) : name_(name) {}
    explicit Connectable(const InternedName& name) : name_(name) {}

    std::string getName() const override { return name_.str(); }
    // The name without a copy; it stays valid when the object is renamed
    // or destroyed.
    const std::string& ownName() const { return name_.str(); }
    // The owner (a port, a component) renames the node.
    void setName(const std::string& name) { name_ = InternedName(name); }
    void setName(const InternedName& name) { name_ = name; }
    Node* getParent() const override { return parent_; }
    void setParent(Node* parent) override { parent_ = parent; }
    std::string getTypeName() const override;
    std::string getHierarchicalName() const override;

    // A null `other` is never linked, compatible or unlinked.
    virtual bool connect(Connectable* other) = 0;
    virtual bool connectLabelled(Connectable* other, const EdgeLabelRef& label) = 0;
    virtual bool isCompatibleWith(Connectable* other) = 0;
    virtual bool disconnect(Connectable* other) = 0;
    virtual void disconnectAll() = 0;
    // A debug description on standard output.
    virtual void dump() = 0;

    // Views: how binding code learns what the other side is.
    virtual Port* asPort() { return nullptr; }
    virtual PeerConnectorBase* asPeerConnector() { return nullptr; }
    virtual DirectedConnectorBase* asDirectedConnector() { return nullptr; }
    virtual const Port* asPort() const { return nullptr; }
    virtual const PeerConnectorBase* asPeerConnector() const { return nullptr; }
    virtual const DirectedConnectorBase* asDirectedConnector() const { return nullptr; }

    // A new unbound object of the same kind, owned by the caller.
    virtual Connectable* clone() = 0;
    // Connectors register (or remove) their interception observer binding.
    virtual void addDefaultBehaviour() = 0;
    virtual void removeDefaultBehaviour() = 0;

    // The protocol a port carries; connectors carry none (empty).
    virtual const std::string& getProtocolName() const;

private:
    Node* parent_ = nullptr;
    InternedName name_;
};

// Equal run-time type names, a leading '*' of either skipped: for typed
// connectors, the same signature and the same connector class.
bool sameDynamicType(const Connectable& a, const Connectable& b);

}  // namespace loom
