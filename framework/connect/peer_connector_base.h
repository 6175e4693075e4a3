// The link layer of peer connectors: symmetric links, and a peer group formed
// on demand as the connected set of linked connectors, whose active behaviour
// list serves every member.
#pragma once

#include <vector>

#include "framework/connect/connector_base.h"
#include "framework/connect/invoke_base.h"

namespace loom {

class PeerConnectorBase;

struct PeerGroup {
    std::vector<PeerConnectorBase*> members;
    BehaviourList active;
    bool resolved = false;
};

class PeerConnectorBase : public virtual ConnectorBase, public InvokeBase {
public:
    PeerConnectorBase();
    ~PeerConnectorBase() override;

    virtual const BehaviourList* getActiveBehaviourList();
    void addPrecallBinding(const Binding& binding) override;
    void removePrecallBinding(const Binding& binding) override;
    void addCallIdPrecallBinding(const Binding& binding) override;
    void removeCallIdPrecallBinding(const Binding& binding) override;
    void dump() override;
    void disconnectAll() override;

    const BehaviourList* resolveBindings() override { return getActiveBehaviourList(); }
    void appendSources(std::vector<const ConnectorBase*>& sources) const override;

    PeerConnectorBase* asPeerConnector() override { return this; }
    const PeerConnectorBase* asPeerConnector() const override { return this; }

    Connectable* owner() const override { return const_cast<PeerConnectorBase*>(this); }

    bool connect(Connectable* other) override { return connectLabelled(other, nullptr); }
    bool connectLabelled(Connectable* other, const EdgeLabelRef& label) override;
    bool isCompatibleWith(Connectable* other) override;
    bool disconnect(Connectable* other) override;

    using PeerList = SmallList<PeerConnectorBase*>;

    const PeerList& peers() const { return peers_; }
    const PeerGroup* group() const { return group_; }

private:
    // Dissolves the group, or resets this connector's call entry when it
    // belongs to none.
    void changeGroup();
    // `notifySelf` false: this connector's typed part is already gone.
    void dissolveGroup(bool notifySelf);
    void unlinkAll(bool notifySelf);
    void formGroup();
    // Removes every entry for `other` from this connector's peers.
    void forget(PeerConnectorBase* other);

    PeerList peers_;
    PeerGroup* group_ = nullptr;
};

}  // namespace loom
