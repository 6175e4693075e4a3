// Helpers shared by the port tests: a port assembled from connectors at run
// time, recording implementations, and an interceptor that answers port
// bindings and records what it is told.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/protocol/common_signatures.h"
#include "framework/port/port.h"

namespace port_test {

// A port whose behaviours are added by the test; it keeps its connectors.
class LoosePort : public loom::Port {
public:
    explicit LoosePort(const std::string& name = "") { setName(name); }

    template <class Connector>
    Connector& add(const std::string& behaviour) {
        auto connector = std::make_unique<Connector>();
        Connector& added = *connector;
        addBehaviour(behaviour, connector.get());
        owned_.push_back(std::move(connector));
        return added;
    }

private:
    std::vector<std::unique_ptr<loom::Connectable>> owned_;
};

using VoidSlave = loom::SlaveConnector<void(unsigned int)>;
using VoidMaster = loom::MasterConnector<void(unsigned int)>;
using VoidPeer = loom::PeerConnector<void(unsigned int)>;

// Records the values it receives under its name.
struct Recorder {
    std::string name;
    std::vector<std::string>* log;

    void take(unsigned int value) { log->push_back(name + ":" + std::to_string(value)); }
};

class ProbeInterceptor : public loom::Interceptor {
public:
    int portDecision = kLinkNormally;
    int portDisconnects = 0;
    int disconnectAlls = 0;
    std::vector<const loom::InvokeBase*> detached;

    int onConnectPorts(const EdgeLabelRef&, loom::Port*, loom::Port*) override { return portDecision; }
    int onConnectPeers(const EdgeLabelRef&, loom::PeerConnectorBase*, loom::PeerConnectorBase*,
                       bool compatible) override {
        return compatible ? kLinkNormally : kRefused;
    }
    int onConnectDirected(const EdgeLabelRef&, loom::DirectedConnectorBase*, loom::DirectedConnectorBase*,
                          bool compatible) override {
        return compatible ? kLinkNormally : kRefused;
    }
    void onDisconnectAll(const void*) override { ++disconnectAlls; }
    bool onDisconnectPorts(loom::Port*, loom::Port*) override {
        ++portDisconnects;
        return false;
    }
    bool onDisconnectPeers(loom::PeerConnectorBase*, loom::PeerConnectorBase*) override { return false; }
    bool onDisconnectDirected(loom::DirectedConnectorBase*, loom::DirectedConnectorBase*) override {
        return false;
    }
    void onLocalOnlyChanged(loom::InvokeBase&, bool) override {}
    void detach(loom::InvokeBase& point) override { detached.push_back(&point); }
    CallListInfo getCallList(loom::InvokeBase&) override { return {}; }
};

// Standard error and standard output of `work`.
template <class Work>
std::pair<std::string, std::string> captureOutput(Work work) {
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    work();
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    return {err, out};
}

}  // namespace port_test
