// Small stand-ins for the components that take part in bus discovery: a bus
// master that walks down its port on Discover, slaves that claim a step,
// a mapper-like node that claims a step and walks on from its own ports, a
// component that answers reads without claiming, and a handler that records
// every event it is offered.
#pragma once

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bus/channel/channel.h"
#include "bus/protocol/bus_ports.h"
#include "bus/topology/bus_event.h"
#include "framework/connect/behaviour_binding.h"

namespace bus_topology_test {

using ReadRequest = qfx::DownstreamRequest<qfx::AccessRead>;

// Records (kind, text) of every event and accepts the kinds it is given.
class RecordingHandler : public qfx::BusNode::Handler {
public:
    explicit RecordingHandler(std::set<qfx::BusEvent> accepted = {}) : accepted_(std::move(accepted)) {}

    bool handleEvent(qfx::BusEvent kind, const char* text) override {
        events.emplace_back(kind, text);
        if (onEvent) onEvent(kind);
        return accepted_.count(kind) != 0;
    }

    std::vector<qfx::BusEvent> kinds() const {
        std::vector<qfx::BusEvent> out;
        for (const auto& event : events) out.push_back(event.first);
        return out;
    }

    std::vector<std::pair<qfx::BusEvent, std::string>> events;
    // Runs inside handleEvent, before the answer.
    std::function<void(qfx::BusEvent)> onEvent;

private:
    std::set<qfx::BusEvent> accepted_;
};

// On Discover: one step down "port", then the node takes the hierarchical
// name cut at its last '.'. An ACE master implements "aceSnoopRequest".
class FakeMaster : public qfx::BusNode::Handler {
public:
    explicit FakeMaster(std::string hierarchicalName, bool ace = false) : name(std::move(hierarchicalName)) {
        if (ace) loom::bindBehaviour<&FakeMaster::snoop>(port.connector.aceSnoopRequest, this);
    }

    bool handleEvent(qfx::BusEvent kind, const char*) override {
        if (kind != qfx::BusEvent::Discover) return false;
        link = node.discoverDownstream(port, nullptr);
        node.setName(name.c_str(), true);
        return true;
    }
    void snoop(ACE::SnoopRequest*) {}

    std::string name;
    qfx::MasterBusNode node;
    qfx::Bus port;
    qfx::BusLink* link = nullptr;
};

// The part of every component below: a slave port whose "doReadAccess"
// counts the requests and keeps the last one's channel range.
template <typename Component>
class ReadTarget {
public:
    ReadTarget() { loom::bindBehaviour<&ReadTarget::doReadAccess>(port.connector.doReadAccess, this); }

    qfx::Tx_Result doReadAccess(ReadRequest* request) {
        ++requests;
        lastChannelRange = request->channel->upstream;
        static_cast<Component*>(this)->onRead();
        return qfx::Tx_Result::OK;
    }

    qfx::Bus port;
    int requests = 0;
    qfx::AddressRange lastChannelRange{};
};

// Claims a discovery step, stores its size and names its node.
class FakeSlave : public ReadTarget<FakeSlave> {
public:
    FakeSlave(std::string hierarchicalName, uint64_t bytes)
        : name(std::move(hierarchicalName)), size(bytes) {}

    void onRead() {
        if (!node.attachToDiscovery()) return;
        node.size = size;
        node.setName(name.c_str(), true);
    }

    std::string name;
    uint64_t size;
    qfx::SlaveBusNode node;
};

// Claims a step, walks on from each master port in order with its
// hierarchical name as the near name, then names its node.
class FakeMapper : public ReadTarget<FakeMapper> {
public:
    FakeMapper(std::string hierarchicalName, std::size_t masterPorts)
        : name(std::move(hierarchicalName)), ports(masterPorts) {}

    void onRead() {
        if (!node.attachToDiscovery()) return;
        for (qfx::Bus& out : ports) node.discoverDownstream(out, name.c_str());
        node.setName(name.c_str(), true);
    }

    std::string name;
    std::deque<qfx::Bus> ports;
    qfx::MapperBusNode node;
};

// Answers reads but has no node and never claims a step.
class Bystander : public ReadTarget<Bystander> {
public:
    void onRead() {}
};

}  // namespace bus_topology_test
