// The link layer of master and slave connectors: links "connected to" and
// "connected from", lazy resolution of the active behaviour list in the
// direction of the connector's kind, and the invalidation that keeps every
// cached list and call entry correct. The links are made with the
// connector's first link and the lists with its first binding or first
// non-empty resolution: an unbound connector carries two pointers for them.
#pragma once

#include <memory>
#include <vector>

#include "framework/connect/connector_base.h"
#include "framework/connect/invoke_base.h"
#include "framework/connect/made_on_first_use.h"

namespace loom {

class DirectedConnectorBase : public virtual ConnectorBase, public InvokeBase {
public:
    enum Kind : int32_t { kMaster = 0, kSlave = 1 };

    explicit DirectedConnectorBase(int32_t kind);
    ~DirectedConnectorBase() override;

    void addPrecallBinding(const Binding& binding) override;
    void removePrecallBinding(const Binding& binding) override;
    void addCallIdPrecallBinding(const Binding& binding) override;
    void removeCallIdPrecallBinding(const Binding& binding) override;
    virtual const BehaviourList* getActiveBehaviourList();
    void dump() override;
    void disconnectAll() override;

    const BehaviourList* resolveBindings() override { return getActiveBehaviourList(); }

    DirectedConnectorBase* asDirectedConnector() override { return this; }
    const DirectedConnectorBase* asDirectedConnector() const override { return this; }

    bool connect(Connectable* other) override { return connectLabelled(other, nullptr); }
    bool bindTo(Connectable* other) { return connectLabelled(other, nullptr); }
    bool connectLabelled(Connectable* other, const EdgeLabelRef& label) override;
    bool isCompatibleWith(Connectable* other) override;
    bool disconnect(Connectable* other) override;

    void setLocalOnly(bool localOnly);
    bool isLocalOnly() const { return localOnly_; }
    int32_t kind() const { return kind_; }
    bool isResolved() const { return resolved_; }
    const std::vector<DirectedConnectorBase*>& connectedTo() const { return linked().to; }
    const std::vector<DirectedConnectorBase*>& connectedFrom() const { return linked().from; }
    const BindingList& normalPrecallBindings() const { return listed().precall.normal; }
    const BindingList& callIdPrecallBindings() const { return listed().precall.callId; }

protected:
    // Marks this connector and every resolved dependent that is not
    // local-only stale, resetting their call entries.
    void markStale();

private:
    struct Links {
        std::vector<DirectedConnectorBase*> to;    // connected to
        std::vector<DirectedConnectorBase*> from;  // connected from
    };
    struct Lists {
        BehaviourList precall;
        BehaviourList active;
    };

    // Each made on first use; the const forms answer a shared empty record
    // while none was made.
    Links& links() { return links_.make(); }
    const Links& linked() const { return links_.view(); }
    Lists& lists() { return lists_.make(); }
    const Lists& listed() const { return lists_.view(); }

    // The connectors whose lists resolution appends (kind 1: connected to;
    // kind 0: connected from) and the connectors that follow this one.
    const std::vector<DirectedConnectorBase*>& followed() const;
    const std::vector<DirectedConnectorBase*>& dependents() const;
    // Whether resolving this connector would reach `target`.
    bool resolutionReaches(const DirectedConnectorBase* target) const;
    bool wouldCloseCycle(const DirectedConnectorBase* other) const;
    // Removes every link in both directions; `notifySelf` also resets this
    // connector (not possible once its typed part is gone).
    void unlinkAll(bool notifySelf);

    MadeOnFirstUse<Links> links_;
    MadeOnFirstUse<Lists> lists_;
    int32_t kind_;
    bool localOnly_ = false;
    bool resolved_ = true;
};

}  // namespace loom
