// A bus mapper with the components around it: the owner behind "control"
// (its "remap" answer settable or replaced by any action, its DVM and snoop
// hooks recording), the parent that takes its "$control" messages, upstream
// masters on its slave ports and downstream slaves on its master ports.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bus/interconnect/bus_mapper.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/protocol/loom_control_protocol.h"

namespace qfx::testing {

inline const char kMapperInstanceName[] = "board:mapper";
inline const char kMapperPath[] = "board.mapper";

template <uint32_t N, uint32_t M>
std::unique_ptr<QFXBusMapper<N, M>> makeMapper(const loom::Params& params = {},
                                               loom::SimulationEngine* context = nullptr) {
    return std::make_unique<QFXBusMapper<N, M>>(kMapperInstanceName, context, params);
}

// The parameters that a mapper with several slave ports needs to report
// nothing.
inline loom::Params terminateAll() {
    return {{"handling_of_dvm_messages_from_upstream", "terminate"},
            {"handling_of_dvm_messages_from_downstream", "terminate"},
            {"handling_of_upstream_snoop_requests", "terminate"}};
}

// The owner: answers "remap" with `answer` unless `onRemap` is set, and
// records what reaches its hooks. The DVM hooks are bound on request.
struct MapperOwner {
    struct Hooks {
        bool remap = true;
        bool upstreamDVM = false;    // handleUpstreamDVMMessageFromDownstream
        bool downstreamDVM = false;  // handleDownstreamDVMMessageFromUpstream
    };

    explicit MapperOwner(BusMapperCore& mapper) : MapperOwner(mapper, Hooks{}) {}
    MapperOwner(BusMapperCore& mapper, Hooks hooks) {
        auto& c = control.connector;
        if (hooks.remap) loom::bindBehaviour<&MapperOwner::remap>(c.remap, this);
        if (hooks.upstreamDVM)
            loom::bindBehaviour<&MapperOwner::upstreamDVM>(c.handleUpstreamDVMMessageFromDownstream, this);
        if (hooks.downstreamDVM)
            loom::bindBehaviour<&MapperOwner::downstreamDVM>(c.handleDownstreamDVMMessageFromUpstream, this);
        loom::bindBehaviour<&MapperOwner::snoop>(c.handleSnoopRequest, this);
        mapper.findPort("control")->connectTo(&control);
    }

    unsigned int remap(RemapRequest& request) {
        ++remaps;
        return onRemap ? onRemap(request) : answer;
    }
    DVM::error_response_t upstreamDVM(unsigned int arc, void* sender, DVM::Message* message) {
        dvmMessages.push_back({"fromDownstream", arc, sender, message});
        return dvmAnswer;
    }
    DVM::error_response_t downstreamDVM(unsigned int arc, void* sender, DVM::Message* message) {
        dvmMessages.push_back({"fromUpstream", arc, sender, message});
        return dvmAnswer;
    }
    void snoop(ACE::SnoopRequest* request, bool debug) { snoops.emplace_back(request, debug); }

    struct DVMCall {
        std::string direction;
        unsigned int arc;
        void* sender;
        DVM::Message* message;
    };

    QFXBusMapperControl control;
    unsigned int answer = 0;
    std::function<unsigned int(RemapRequest&)> onRemap;
    int remaps = 0;
    DVM::error_response_t dvmAnswer{};
    std::vector<DVMCall> dvmMessages;
    std::vector<std::pair<ACE::SnoopRequest*, bool>> snoops;
};

// Binds as the mapper's parent and records its messages.
struct MapperParent {
    explicit MapperParent(BusMapperCore& mapper) {
        loom::bindBehaviour<&MapperParent::take>(port.connector.message, this);
        port.connectTo(mapper.findPort("$control"));
    }
    void take(const std::string& text, int severity) { messages.emplace_back(text, severity); }

    loom::LOOMControlProtocol port;
    std::vector<std::pair<std::string, int>> messages;
};

// A master's port on a slave port: records bus-map changes and the
// upstream-travelling calls that reach it.
struct MapperUpstream {
    explicit MapperUpstream(Bus& slavePort) {
        auto& c = port.connector;
        loom::bindBehaviour<&MapperUpstream::busMapChanged>(c.busMapChanged, this);
        loom::bindBehaviour<&MapperUpstream::snoop>(c.aceSnoopRequest, this);
        loom::bindBehaviour<&MapperUpstream::debugSnoop>(c.debugACESnoopRequest, this);
        loom::bindBehaviour<&MapperUpstream::discoverParents>(c.discoverUpstreamParentDVMNodes, this);
        port.connectTo(&slavePort);
    }

    void busMapChanged(unsigned long base, unsigned long size) { changes.emplace_back(base, size); }
    void snoop(ACE::SnoopRequest* request) { snoops.emplace_back(request, false); }
    void debugSnoop(ACE::SnoopRequest* request) { snoops.emplace_back(request, true); }
    void discoverParents(DVM::UpstreamVisitor* visitor) { discoveries.push_back(visitor); }

    Bus port;
    std::vector<std::pair<uint64_t, uint64_t>> changes;
    std::vector<std::pair<ACE::SnoopRequest*, bool>> snoops;
    std::vector<DVM::UpstreamVisitor*> discoveries;  // that passed the mapper
};

// A DVM node that discovery reaches: registers with every visitor under
// `arc`; `identity` stands for the node it answers as.
struct FakeDVMNode : DVMNode {
    explicit FakeDVMNode(std::string nodeName, uint32_t nodeArc = 0)
        : name(std::move(nodeName)), arc(nodeArc) {}

    PortRef* getPortRef(uint32_t) override { return nullptr; }
    void registerWithDownstreamVisitor(DVM::DownstreamVisitor* visitor, uint32_t) override {
        visitor->visit(this, arc);
    }
    void registerWithUpstreamVisitor(DVM::UpstreamVisitor* visitor, uint32_t) override {
        visitor->visit(this, arc);
    }
    const std::string& getName() const override { return name; }
    void reset() override {}
    void dump(std::ostream&, const std::string&) override {}
    DVM::error_response_t handleDVMMessageFromDownstream(DVMNode*, uint32_t, DVM::Message*) override {
        return {};
    }
    DVM::error_response_t handleDVMMessageFromUpstream(DVMNode*, uint32_t, DVM::Message*) override {
        return {};
    }
    DVMNode* getIdentity() override { return identity != nullptr ? identity : this; }

    std::string name;
    uint32_t arc;
    DVMNode* identity = nullptr;
};

// A visitor that records the nodes that register with it.
struct FakeVisitor : DVM::UpstreamVisitor, DVM::DownstreamVisitor {
    void visit(DVMNode* node, uint32_t arc) override { visits.emplace_back(node, arc); }
    const std::string& getName() const override { return name; }

    std::string name = "visitor";
    std::vector<std::pair<DVMNode*, uint32_t>> visits;
};

// A slave on a master port: counts the requests that reach it and answers
// `result` (the action, when set, answers instead).
struct MapperDownstream {
    explicit MapperDownstream(Bus& masterPort) {
        auto& c = port.connector;
        loom::bindBehaviour<&MapperDownstream::doReadAccess>(c.doReadAccess, this);
        loom::bindBehaviour<&MapperDownstream::doWriteAccess>(c.doWriteAccess, this);
        loom::bindBehaviour<&MapperDownstream::discoverChildren>(c.discoverDownstreamChildDVMNodes, this);
        masterPort.connectTo(&port);
    }

    Tx_Result doReadAccess(DownstreamRequest<AccessRead>* request) {
        reads.push_back(request->address);
        return onRead ? onRead(request) : result;
    }
    Tx_Result doWriteAccess(DownstreamRequest<AccessWrite>* request) {
        writes.push_back(request->address);
        return onWrite ? onWrite(request) : result;
    }
    void discoverChildren(DVM::DownstreamVisitor* visitor) { discoveries.push_back(visitor); }

    Bus port;
    Tx_Result result{Tx_Result::OK};
    std::function<Tx_Result(DownstreamRequest<AccessRead>*)> onRead;
    std::function<Tx_Result(DownstreamRequest<AccessWrite>*)> onWrite;
    std::vector<uint64_t> reads;
    std::vector<uint64_t> writes;
    std::vector<DVM::DownstreamVisitor*> discoveries;  // that passed the mapper
};

}  // namespace qfx::testing
