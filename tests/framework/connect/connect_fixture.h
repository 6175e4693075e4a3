// Small implementations and helpers shared by the connector tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/protocol/common_signatures.h"

namespace connect_test {

// A record passed by value.
struct Transaction {
    unsigned long words[3];
};

}  // namespace connect_test

// The signatures that only these tests use, compiled in connect_signatures.cpp.
#define ZRK_CONNECT_TEST_SIGNATURES(X)                                             \
    X(int, (int), 1, 0, 1)                                                         \
    X(void*, (), 1, 0, 0)                                                          \
    X(unsigned int, (unsigned int), 0, 1, 0)                                       \
    X(unsigned long, (connect_test::Transaction), 1, 0, 0)                         \
    X(void, (unsigned long, unsigned long, unsigned char*), 1, 0, 0)               \
    X(void, (unsigned long, unsigned long, const unsigned char*, double), 1, 0, 0) \
    X(void, (unsigned long, unsigned long, unsigned char*, double, double), 1, 0, 0)

ZRK_CONNECT_TEST_SIGNATURES(ZRK_DECLARE_CONNECTORS)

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
    void takeWithId(loom::CallId id, unsigned int value) {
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
void name(Connector& connector, const std::string& name, loom::Node* parent = nullptr) {
    connector.setName(name);
    connector.setParent(parent);
}

// The connector's active behaviour list as the recorders it calls, in order.
inline std::vector<std::string> calls(loom::ConcreteConnectorBaseN<void(unsigned int)>& connector,
                                      std::vector<std::string>& log, unsigned int value = 1) {
    log.clear();
    connector(value);
    return log;
}

}  // namespace connect_test
