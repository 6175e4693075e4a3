// A published port array whose ports are made when first asked for: the
// interconnect's wide arrays (64 ports) are bound at one or two places, and
// an unmade port costs a small stand-in instead of a port with all its
// connectors.
//
// Until a port is made, its name is published with a stand-in that carries
// the real port's protocol and type names, so that listings, port discovery
// and the report of a missing port read as for an array made whole. The
// owner's lookupPort asks the array first (lookup): a port found by name is
// made and published in the stand-in's place. Ports are made in index order
// (port i makes every lower one first), so that the bindings each port's
// setup adds come in the order of an array made whole at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "framework/component/published_ports.h"
#include "framework/port/port.h"

namespace qfx {

// Published in place of a port of class PortT that is not made yet.
template <class PortT>
class PortStandIn final : public loom::Port {
public:
    std::string getTypeName() const override { return loom::runtimeTypeName(typeid(PortT)); }
    using loom::Port::setOptionalProtocolName;
};

// Owner is the component class that publishes the ports (publishPeerPort,
// unpublishPort by name).
template <class PortT, class Owner>
class LazyPortArray {
public:
    // Runs once per port, right after the port is made and published.
    using Setup = std::function<void(PortT& port, uint32_t index)>;

    // Publishes `count` stand-ins under `name`, each as "name[index]" unless
    // the array has a single port, which takes `name` itself.
    LazyPortArray(Owner& owner, std::string name, uint32_t count, const char* protocolName, Setup setup)
        : owner_(owner),
          name_(std::move(name)),
          count_(count),
          setup_(std::move(setup)),
          standIns_(std::make_unique<PortStandIn<PortT>[]>(count)) {
        const loom::InternedName protocol = loom::Port::optionalProtocolName(protocolName);
        for (uint32_t index = 0; index < count_; ++index) {
            standIns_[index].setOptionalProtocolName(protocol);
            publish(index, &standIns_[index]);
        }
    }
    LazyPortArray(const LazyPortArray&) = delete;
    LazyPortArray& operator=(const LazyPortArray&) = delete;

    uint32_t size() const { return count_; }
    // The port at `index` if it was made, else null.
    PortT* made(uint32_t index) const { return index < ports_.size() ? ports_[index].get() : nullptr; }

    // The port at `index` (below size()), made now with every lower one if
    // it was not.
    PortT& make(uint32_t index) {
        if (index >= ports_.size()) makeUpTo(index);
        return *ports_[index];
    }

    // Every port of the array, made now where it was not.
    void makeAll() {
        if (count_ != 0) make(count_ - 1);
    }

    // The array's port that `portName` names, made now if need be; null when
    // the name is not one of the array's.
    PortT* lookup(const std::string& portName) {
        const uint32_t index = indexOf(portName);
        return index < count_ ? &make(index) : nullptr;
    }

private:
    std::string portName(uint32_t index) const {
        return count_ == 1 ? name_ : loom::sharedElementName(name_, index).str();
    }

    // The index that `portName` spells as portName(index) does; count_ when
    // there is none.
    uint32_t indexOf(const std::string& portName) const {
        if (portName.compare(0, name_.size(), name_) != 0) return count_;
        if (count_ == 1) return portName.size() == name_.size() ? 0 : count_;
        const std::string digits = portName.substr(name_.size());
        if (digits.size() < 3 || digits.size() > 12 || digits.front() != '[' || digits.back() != ']')
            return count_;
        uint64_t index = 0;
        for (std::size_t at = 1; at + 1 < digits.size(); ++at) {
            if (digits[at] < '0' || digits[at] > '9') return count_;
            index = index * 10 + static_cast<uint64_t>(digits[at] - '0');
        }
        if (index >= count_ || portName != this->portName(static_cast<uint32_t>(index))) return count_;
        return static_cast<uint32_t>(index);
    }

    // Out of line: routes to a made port pay one test.
    [[gnu::noinline]] void makeUpTo(uint32_t index) {
        while (ports_.size() <= index) makeNext();
    }

    void makeNext() {
        const auto index = static_cast<uint32_t>(ports_.size());
        ports_.push_back(std::make_unique<PortT>());
        PortT& port = *ports_.back();
        owner_.unpublishPort(portName(index));
        publish(index, &port);
        setup_(port, index);
    }

    // Publishes `port` under portName(index), an element name shared by
    // every array of that name.
    void publish(uint32_t index, loom::Port* port) {
        if (count_ == 1)
            owner_.publishPeerPort(name_, port);
        else
            owner_.publishPeerPortIndexed(name_, port, index);
    }

    Owner& owner_;
    const std::string name_;
    const uint32_t count_;
    const Setup setup_;
    std::unique_ptr<PortStandIn<PortT>[]> standIns_;
    std::vector<std::unique_ptr<PortT>> ports_;
};

}  // namespace qfx
