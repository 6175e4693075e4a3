// Everything that can be bound: ports and connectors.
#pragma once

#include <string>

#include "framework/connect/interceptor.h"
#include "framework/connect/node.h"

namespace loom {

class Connectable : public NodeImplWithBase<Node> {
public:
    using EdgeLabelRef = Interceptor::EdgeLabelRef;

    explicit Connectable(std::string name) : NodeImplWithBase<Node>(std::move(name)) {}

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
};

// Equal run-time type names, a leading '*' of either skipped: for typed
// connectors, the same signature and the same connector class.
bool sameDynamicType(const Connectable& a, const Connectable& b);

}  // namespace loom
