/*
 * Keeps a port's named connectors and pairs them by name with those of another port. The
 * behaviours come either from a layout shared by the class, held as byte offsets into the object,
 * or from the port's own `added_` list, and the walks and lookups accept both. connect,
 * connectLabelled and disconnect turn the other side into a Port and go through connectTo or
 * disconnectFrom, which call the interceptor, if there is one, before they visit the pairs through
 * forEachCounterpart.
 */
#include "framework/port/port.h"

#include <iostream>
#include <memory>

#include "runtime/process_exit.h"
#include "runtime/text/identifiers.h"

namespace loom {

namespace {

bool isProtocolName(const std::string& name) {
    return glr::findDottedNameEnd(name, 0, std::string::npos).first;
}

// Built on first use, so a port made while statics are still being initialised, as the null port
// is, finds the name ready.
const InternedName& unpublishedPortName() {
    static const InternedName kName("(unpublished port)");
    return kName;
}

}  // namespace

Port::Port() : Connectable(unpublishedPortName()) {}

Port::~Port() {
    // Connectors that are members of a derived class are already destroyed when this body runs, so
    // they must not be touched here. A clone is filled through addBehaviour and has no layout, so
    // `added_` holds all it owns.
    if (ownsConnectors_) {
        for (const Behaviour& entry : added_) delete entry.connector;
    }
}

Port::MemberLayout::MemberLayout(const Port& port, std::initializer_list<Member> members) {
    slots_.reserve(members.size());
    const char* const base = reinterpret_cast<const char*>(&port);
    for (const Member& member : members) {
        const InternedName name(member.behaviour);
        // Interned names are compared by address. For the names a, b, a the third slot meets the
        // first and the flag stays false from then on; findCounterpart then gives up its index
        // shortcut, which would answer slot 2 for a source at index 2 where slot 0 is the first
        // "a".
        for (const Slot& earlier : slots_)
            distinctNames_ = distinctNames_ && &earlier.name.str() != &name.str();
        // The offset counts from the Port part of the object, the base that memberAt adds it to: a
        // connector 200 bytes into this port is looked for 200 bytes into every port given the
        // layout, so those must place their members alike.
        slots_.push_back(Slot{name, reinterpret_cast<const char*>(member.connector) - base});
    }
}

// Only the address of `layout` is kept, so it must outlive the port. Entries added earlier leave
// the list, but their connectors are not deleted.
void Port::useMemberLayout(const MemberLayout& layout) {
    added_.clear();
    layout_ = &layout;
    for (const MemberLayout::Slot& slot : layout.slots_) {
        Connectable* connector = memberAt(slot.offset);
        connector->setName(slot.name);
        connector->setParent(this);
    }
}

void Port::addBehaviour(const std::string& name, Connectable* connector) {
    addBehaviour(InternedName(name), connector);
}

void Port::addBehaviour(const InternedName& name, Connectable* connector) {
    if (connector == nullptr) {
        std::cerr << "Port " << getHierarchicalName() << ": behaviour '" << name.str()
                  << "' has no connector; ignored" << std::endl;
        return;
    }
    // `layout_` must stay set during the copy, because behaviours() reads from it until it is
    // null. A port with three slots ends up with those three in order at 0 to 2 and the new
    // behaviour at 3.
    if (layout_ != nullptr) {
        // The port leaves its class's layout: its list becomes its own.
        for (const Behaviour entry : behaviours()) added_.push_back(entry);
        layout_ = nullptr;
    }
    connector->setName(name);
    connector->setParent(this);
    // A name already in the list is not refused; searches by name keep finding the earlier entry.
    added_.push_back(Behaviour{connector});
}

bool Port::setProtocolName(const std::string& name) {
    if (!isProtocolName(name)) return false;
    protocolName_ = InternedName(name);
    return true;
}

void Port::setProtocolNameChecked(const std::string& name) {
    setProtocolName(name);
}

InternedName Port::optionalProtocolName(const char* name) {
    return *name != '\0' && isProtocolName(name) ? InternedName(name) : InternedName();
}

void Port::setOptionalProtocolName(const InternedName& name) {
    if (!name.str().empty()) protocolName_ = name;
}

Connectable* Port::findEntry(const std::string& name) const {
    for (const Behaviour entry : behaviours()) {
        if (entry.name() == name) return entry.connector;
    }
    return nullptr;
}

// Equal names kept by one pool are one object; a port made by the
// processor-model library keeps its names in that library's own pool, so
// the texts are compared when no name is the same object.
Connectable* Port::searchCounterpart(const Behaviour& source) const {
    const std::string* const name = &source.name();
    if (layout_ != nullptr) {
        // The slot holds the name itself, so this pass reads no connector until one matches.
        for (const MemberLayout::Slot& slot : layout_->slots_) {
            if (&slot.name.str() == name) return memberAt(slot.offset);
        }
    } else {
        for (const Behaviour& entry : added_) {
            if (&entry.name() == name) return entry.connector;
        }
    }
    return findEntry(*name);
}

Connectable* Port::findBehaviour(const std::string& name) const {
    return findEntry(name);
}

bool Port::connectTo(Port* peer, const EdgeLabelRef& label) {
    if (peer == nullptr) return false;
    if (Interceptor* interceptor = connectInterceptor(*peer, label)) {
        // Any decision other than these two falls through to the binding by name.
        const int decision = interceptor->onConnectPorts(label, this, peer);
        if (decision == Interceptor::kDone) return true;
        if (decision == Interceptor::kRefused) return false;
    }
    // With behaviours a, b, c here and c, a on the peer, a and c are bound, b is passed over and
    // the answer is still true. The visitor answers true each time so that the walk reaches the
    // last behaviour.
    forEachCounterpart(*peer, [&](const Behaviour& source, Connectable* target) {
        if (target != nullptr && !source.connector->connectLabelled(target, label))
            failBinding(source, Behaviour{target});
        return true;
    });
    return true;
}

void Port::failBinding(const Behaviour& source, const Behaviour& target) {
    const std::string from = source.connector->getHierarchicalName();
    const std::string to = target.connector->getHierarchicalName();
    std::cout << "Connecting '" << source.name() << "' from " << from << " to " << to << " : FAILED"
              << std::endl;
    std::cout << std::endl;
    std::cout << "*** ERROR: incompatible '" << source.name() << "' behavior in port protocols." << std::endl;
    std::cout << "  Cannot connect the following two behaviors:" << std::endl;
    std::cout << "    Source: \"" << from << "\" (" << source.connector->getTypeName() << ")" << std::endl;
    std::cout << "    Target: \"" << to << "\" (" << target.connector->getTypeName() << ")" << std::endl;
    std::cout << std::endl;
    std::cout << "----- detailed dumps of failing connectors -----" << std::endl;
    source.connector->dump();
    target.connector->dump();
    std::cout << "----- end detailed dumps of failing connectors -----" << std::endl;
    std::cout << std::endl;
    exitProcess(1);
}

bool Port::disconnectFrom(Port* peer) {
    if (peer == nullptr) return false;
    if (interceptor() != nullptr) interceptor()->onDisconnectPorts(this, peer);
    // No record of bound pairs is kept: the name matching is run again, so it finds the pairs of
    // connectTo as long as neither port's behaviours have changed since.
    forEachCounterpart(*peer, [](const Behaviour& source, Connectable* target) {
        if (target != nullptr) source.connector->disconnect(target);
        return true;
    });
    return true;
}

bool Port::connect(Connectable* other) {
    Port* peer = other != nullptr ? other->asPort() : nullptr;
    return peer != nullptr && connectTo(peer, nullptr);
}

bool Port::connectLabelled(Connectable* other, const EdgeLabelRef& label) {
    Port* peer = other != nullptr ? other->asPort() : nullptr;
    if (peer == nullptr) return false;
    // A label is first turned into the one for this pair of ports; a null label is passed on as it
    // is.
    return connectTo(peer, label ? label->labelFor(this, peer) : label);
}

bool Port::isCompatibleWith(Connectable* other) {
    Port* peer = other != nullptr ? other->asPort() : nullptr;
    if (peer == nullptr) return false;
    // Stricter than connectTo: a behaviour without a counterpart makes the answer false and ends
    // the walk. A port with no behaviours is compatible with every port.
    return forEachCounterpart(*peer, [](const Behaviour& source, Connectable* target) {
        return target != nullptr && source.connector->isCompatibleWith(target);
    });
}

bool Port::disconnect(Connectable* other) {
    Port* peer = other != nullptr ? other->asPort() : nullptr;
    return peer != nullptr && disconnectFrom(peer);
}

void Port::disconnectAll() {
    if (interceptor() != nullptr) interceptor()->onDisconnectAll(identity());
    for (const Behaviour entry : behaviours()) entry.connector->disconnectAll();
}

void Port::dump() {
    const std::string name = getHierarchicalName();
    std::cout << "<<< Port: " << name << std::endl;
    for (const Behaviour entry : behaviours()) entry.connector->dump();
    if (!getProtocolName().empty())
        std::cout << "ProtocolID : Protocol[" << getProtocolName() << "]" << std::endl;
    std::cout << ">>> Port: " << name << std::endl;
}

Connectable* Port::clone() {
    auto copy = std::make_unique<Port>();
    // Set before the first connector is added, so that if a later step throws, the copy's
    // destructor deletes those already in its list.
    copy->ownsConnectors_ = true;
    for (const Behaviour entry : behaviours()) {
        // Holds the new connector until the copy's list has it; releasing it earlier would leak it
        // if addBehaviour threw.
        std::unique_ptr<Connectable> connector(entry.connector->clone());
        copy->addBehaviour(entry.name(), connector.get());
        connector.release();
    }
    copy->protocolName_ = protocolName_;
    return copy.release();
}

}  // namespace loom
