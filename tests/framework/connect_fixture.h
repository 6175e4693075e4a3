// Small implementations and helpers shared by the connector tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/connect/connector_signatures.h"

namespace connect_test {

using Slave = loom::SlaveConnector<void(unsigned int)>;
using Master = loom::MasterConnector<void(unsigned int)>;
using Peer = loom::PeerConnector<void(unsigned int)>;

// Records every call it receives, in order, across all instances sharing `log`.
struct Recorder {
    std::string name;
    std::vector<std::string>* log;

    void take(unsigned int value) { log->push_back(name + ":" + std::to_string(value)); }
    void takeOther(unsigned int value) { log->push_back(name + "/other:" + std::to_string(value)); }
    void takeWithId(loom::CallId id, unsigned int value)
    {
        log->push_back(name + "#" + std::to_string(id.sequence) + ":" + std::to_string(value));
    }
};

// A node to parent connectors under, so that dumps and reports show names.
class Folder : public loom::NodeImplWithBase<loom::Node> {
public:
    explicit Folder(std::string name) : NodeImplWithBase(std::move(name)) {}
    std::string getTypeName() const override { return "Folder"; }
    std::string getHierarchicalName() const override { return getName(); }
};

template <class Connector>
void name(Connector& connector, const std::string& name, loom::Node* parent = nullptr)
{
    connector.setName(name);
    connector.setParent(parent);
}

// The connector's active behaviour list as the recorders it calls, in order.
inline std::vector<std::string> calls(loom::ConcreteConnectorBaseN<void(unsigned int)>& connector,
                                      std::vector<std::string>& log, unsigned int value = 1)
{
    log.clear();
    connector(value);
    return log;
}

} // namespace connect_test
