// Ports: named bundles of behaviour connectors that a component publishes.
// Binding a master port to a slave port binds, behaviour by behaviour, the
// connectors that carry the same behaviour name.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "framework/connect/connectable.h"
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

    const std::vector<Behaviour>& behaviours() const { return behaviours_; }
    // The connector of the first behaviour called `name`, or null.
    Connectable* findBehaviour(const std::string& name) const;
    bool ownsConnectors() const { return ownsConnectors_; }

protected:
    // Makes room for `count` behaviours, for port classes that know theirs.
    void reserveBehaviours(std::size_t count) { behaviours_.reserve(count); }
    // An empty name keeps the port's protocol name.
    void setOptionalProtocolName(const InternedName& name);

private:
    const Behaviour* findEntry(const std::string& name) const;
    // The first behaviour with the name of `source` (another port's).
    const Behaviour* findCounterpart(const Behaviour& source) const;
    [[noreturn]] static void failBinding(const Behaviour& source, const Behaviour& target);

    std::vector<Behaviour> behaviours_;
    InternedName protocolName_;
    bool ownsConnectors_ = false;
};

}  // namespace loom
