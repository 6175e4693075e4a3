// The link layer of master and slave connectors: links "connected to" and
// "connected from", lazy resolution of the active behaviour list in the
// direction of the connector's kind, and the invalidation that keeps every
// cached list and call entry correct. Nearly every connector of a board is
// linked, most to one partner in all, so the links live in the connector
// and hold one partner without a heap block.
#pragma once

#include "framework/connect/connector_base.h"
#include "framework/connect/invoke_base.h"
#include "framework/connect/link_lists.h"

namespace loom {

class DirectedConnectorBase : public virtual ConnectorBase, public InvokeBase {
public:
    enum Kind : int32_t { kMaster = 0, kSlave = 1 };
    using LinkList = ListView<DirectedConnectorBase*>;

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
    void appendSources(std::vector<const ConnectorBase*>& sources) const override;

    DirectedConnectorBase* asDirectedConnector() override { return this; }
    const DirectedConnectorBase* asDirectedConnector() const override { return this; }

    Connectable* owner() const override { return const_cast<DirectedConnectorBase*>(this); }

    bool connect(Connectable* other) override { return connectLabelled(other, nullptr); }
    bool bindTo(Connectable* other) { return connectLabelled(other, nullptr); }
    bool connectLabelled(Connectable* other, const EdgeLabelRef& label) override;
    bool isCompatibleWith(Connectable* other) override;
    bool disconnect(Connectable* other) override;

    void setLocalOnly(bool localOnly);
    bool isLocalOnly() const { return localOnly_; }
    int32_t kind() const { return kind_; }
    bool isResolved() const { return resolved_; }
    LinkList connectedTo() const { return links_.list(kTo); }
    LinkList connectedFrom() const { return links_.list(kFrom); }
    // The bindings resolution starts from: this connector's own.
    const BindingList& normalPrecallBindings() const { return ownBindings().normal; }
    const BindingList& callIdPrecallBindings() const { return ownBindings().callId; }

protected:
    // Marks this connector and every resolved dependent that is not
    // local-only stale, resetting their call entries. Inline: nearly every
    // link and binding made while a board is built finds it stale already.
    void markStale() {
        if (resolved_) markResolvedStale();
    }

private:
    void markResolvedStale();
    // The connectors whose lists resolution appends (kind 1: connected to;
    // kind 0: connected from) and the connectors that follow this one.
    LinkList followed() const { return links_.list(kind_ == kSlave ? kTo : kFrom); }
    LinkList dependents() const { return links_.list(kind_ == kSlave ? kFrom : kTo); }
    // The active list from the own bindings and the followed connectors'
    // lists: a shared empty one, the one followed connector's list when
    // there is nothing to add to it, else the joined list.
    const BehaviourList* resolve();
    // Whether resolving this connector would reach `target`. Inline, and
    // defined where a link is made, its only use.
    inline bool resolutionReaches(const DirectedConnectorBase* target) const;
    inline bool wouldCloseCycle(const DirectedConnectorBase* other) const;
    // Removes every link in both directions; `notifySelf` also resets this
    // connector (not possible once its typed part is gone).
    void unlinkAll(bool notifySelf);

    using Links = LinkLists<DirectedConnectorBase*>;
    static constexpr Links::Which kTo = Links::kFirst;
    static constexpr Links::Which kFrom = Links::kSecond;

    Links links_;  // connected to, then connected from
};

}  // namespace loom
