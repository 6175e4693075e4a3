// Ports: named bundles of behaviour connectors that a component publishes.
// Binding a master port to a slave port binds, behaviour by behaviour, the
// connectors that carry the same behaviour name.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "framework/connect/connectable.h"
#include "framework/connect/interned_name.h"
#include "framework/connect/invoke_base.h"

namespace loom {

class Port : public Connectable, public InvokeBase {
public:
    // A behaviour is its connector: the behaviour's name is the connector's
    // own, kept once per process. So a connector, once added, belongs to this
    // port alone and keeps its name for the port's life.
    struct Behaviour {
        Connectable* connector;
        const std::string& name() const { return connector->ownName(); }
    };

    // The behaviours of a port class whose connectors are members of the
    // port object: each behaviour's name and its connector's place in the
    // object. A class makes its layout once, from its first port, and every
    // port of the class shares it instead of keeping a list of its own.
    class MemberLayout {
    public:
        struct Member {
            const char* behaviour;
            Connectable* connector;  // a member of `port`
        };
        MemberLayout(const Port& port, std::initializer_list<Member> members);

    private:
        friend class Port;
        struct Slot {
            InternedName name;
            std::ptrdiff_t offset;  // of the connector from the port
        };
        std::vector<Slot> slots_;
        // No two slots share a name: a slot that carries a name is its
        // first behaviour of that name.
        bool distinctNames_ = true;
    };

    // The behaviours in the order they were added.
    class BehaviourList {
    public:
        class Iterator {
        public:
            Behaviour operator*() const { return port_->behaviourAt(index_); }
            Iterator& operator++() {
                ++index_;
                return *this;
            }
            bool operator!=(const Iterator& other) const { return index_ != other.index_; }

        private:
            friend class BehaviourList;
            Iterator(const Port* port, std::size_t index) : port_(port), index_(index) {}
            const Port* port_;
            std::size_t index_;
        };

        std::size_t size() const { return port_->behaviourCount(); }
        bool empty() const { return size() == 0; }
        Behaviour operator[](std::size_t index) const { return port_->behaviourAt(index); }
        Iterator begin() const { return Iterator(port_, 0); }
        Iterator end() const { return Iterator(port_, size()); }

    private:
        friend class Port;
        explicit BehaviourList(const Port* port) : port_(port) {}
        const Port* port_;
    };

    Port();
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;
    // Deletes the connectors only when the port owns them (a clone).
    ~Port() override;

    // Appends {name, connector}; the connector takes the behaviour's name and
    // this port as parent. A null connector is refused with a message.
    void addBehaviour(const std::string& name, Connectable* connector);
    // The same with a name interned once by the caller (a protocol's table).
    void addBehaviour(const InternedName& name, Connectable* connector);

    // Replaces the protocol name when `name` has the form "A::B.C" (one or
    // more identifiers joined by "::", a dot, one identifier); else false
    // and the old name stays.
    bool setProtocolName(const std::string& name);
    void setProtocolNameChecked(const std::string& name);
    const std::string& getProtocolName() const override { return protocolName_.str(); }
    // For port classes whose protocol may have no name (an empty text): the
    // name as setProtocolName takes it, made once and handed to each port by
    // setOptionalProtocolName; empty when the text is empty or not of that
    // form.
    static InternedName optionalProtocolName(const char* name);

    // Binds this port, as master, to `peer`: each behaviour of this port to
    // the first same-named behaviour of the peer; behaviours without a
    // counterpart stay unbound. A pair of connectors that refuse each other
    // is a wiring error: the failure report goes to standard output and the
    // process ends with status 1. False when an interceptor refuses the
    // binding or `peer` is null.
    bool connectTo(Port* peer, const EdgeLabelRef& label);
    bool connectTo(Port* peer) { return connectTo(peer, nullptr); }
    // Unbinds the same pairs; true unless `peer` is null.
    bool disconnectFrom(Port* peer);

    Connectable* owner() const override { return const_cast<Port*>(this); }
    bool connect(Connectable* other) override;
    bool connectLabelled(Connectable* other, const EdgeLabelRef& label) override;
    // True when every behaviour of this port has a compatible counterpart.
    bool isCompatibleWith(Connectable* other) override;
    bool disconnect(Connectable* other) override;
    void disconnectAll() override;
    void dump() override;

    Port* asPort() override { return this; }
    const Port* asPort() const override { return this; }

    // A plain port with a clone of every connector, which it owns.
    Connectable* clone() override;
    void addDefaultBehaviour() override {}
    void removeDefaultBehaviour() override {}

    BehaviourList behaviours() const { return BehaviourList(this); }
    // The connector of the first behaviour called `name`, or null.
    Connectable* findBehaviour(const std::string& name) const;
    bool ownsConnectors() const { return ownsConnectors_; }

protected:
    // Makes `layout` the whole behaviour list, naming and parenting each of
    // its connectors; a derived class that adds behaviours passes a layout
    // that also holds its base's.
    void useMemberLayout(const MemberLayout& layout);
    // An empty name keeps the port's protocol name.
    void setOptionalProtocolName(const InternedName& name);

private:
    std::size_t behaviourCount() const { return layout_ != nullptr ? layout_->slots_.size() : added_.size(); }
    Behaviour behaviourAt(std::size_t index) const;
    // The connector that lies `offset` bytes into this port object.
    Connectable* memberAt(std::ptrdiff_t offset) const;
    // The connector of the first behaviour called `name`, or null.
    Connectable* findEntry(const std::string& name) const;
    // The connector of the first behaviour with the name of `source`
    // (another port's, at `index` there), or null. Ports of one class share
    // their layout, so the behaviour at the same index is tried first.
    Connectable* findCounterpart(const Behaviour& source, std::size_t index) const;
    // The same without the index: the search by name.
    Connectable* searchCounterpart(const Behaviour& source) const;
    // Calls visit(behaviour, peer's counterpart or null) for each behaviour
    // in order until it answers false; whether none did.
    template <typename Visit>
    bool forEachCounterpart(const Port& peer, Visit&& visit) const;
    [[noreturn]] static void failBinding(const Behaviour& source, const Behaviour& target);

    // The behaviours come from the shared layout when there is one, else
    // from the port's own list; never from both.
    const MemberLayout* layout_ = nullptr;
    std::vector<Behaviour> added_;
    InternedName protocolName_;
    bool ownsConnectors_ = false;
};

inline Connectable* Port::memberAt(std::ptrdiff_t offset) const {
    char* const base = reinterpret_cast<char*>(const_cast<Port*>(this));
    return reinterpret_cast<Connectable*>(base + offset);
}

inline Connectable* Port::findCounterpart(const Behaviour& source, std::size_t index) const {
    if (layout_ != nullptr && layout_->distinctNames_ && index < layout_->slots_.size() &&
        &layout_->slots_[index].name.str() == &source.name())
        return memberAt(layout_->slots_[index].offset);
    return searchCounterpart(source);
}

template <typename Visit>
bool Port::forEachCounterpart(const Port& peer, Visit&& visit) const {
    for (std::size_t i = 0, count = behaviourCount(); i < count; ++i) {
        const Behaviour source = behaviourAt(i);
        if (!visit(source, peer.findCounterpart(source, i))) return false;
    }
    return true;
}

inline Port::Behaviour Port::behaviourAt(std::size_t index) const {
    return layout_ != nullptr ? Behaviour{memberAt(layout_->slots_[index].offset)} : added_[index];
}

}  // namespace loom
