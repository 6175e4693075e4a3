// Rows of the protocol tables: a port class, its protocol name and its
// behaviours in order with the connector class that each one expects, and
// the check of a freshly made port against its row. Shared by the framework's
// table and by those of the subsystems that own further protocols.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "framework/port/port.h"

namespace port_test {

template <class Signature>
using S = loom::SlaveConnector<Signature>;
template <class Signature>
using M = loom::MasterConnector<Signature>;
template <class Signature>
using P = loom::PeerConnector<Signature>;

struct ExpectedBehaviour {
    std::string name;
    std::string connectorType;
};

template <class Connector>
ExpectedBehaviour b(const char* name) {
    return {name, loom::runtimeTypeName(typeid(Connector))};
}

struct ExpectedPort {
    std::string className;
    std::function<std::unique_ptr<loom::Port>()> make;
    std::string protocolName;
    std::vector<ExpectedBehaviour> behaviours;
    // Generated classes: whether the implementation object points at its port.
    bool (*implementationPointsAtPort)(loom::Port&) = nullptr;
};

template <class PortClass>
ExpectedPort port(const char* className, const char* protocolName,
                  std::vector<ExpectedBehaviour> behaviours) {
    return {className, [] { return std::make_unique<PortClass>(); }, protocolName, std::move(behaviours)};
}

template <class PortClass>
ExpectedPort generated(const char* className, const char* protocolName,
                       std::vector<ExpectedBehaviour> behaviours) {
    ExpectedPort expected = port<PortClass>(className, protocolName, std::move(behaviours));
    expected.implementationPointsAtPort = [](loom::Port& p) {
        return static_cast<PortClass&>(p).implementation.port == &p;
    };
    return expected;
}

// One made port against its row: name, protocol name, behaviour order,
// connector classes, connector names and parents, and the implementation.
inline void expectMadePortMatchesRow(const ExpectedPort& expected, loom::Port& port) {
    EXPECT_EQ(port.getName(), "(unpublished port)");
    EXPECT_EQ(port.getProtocolName(), expected.protocolName);
    ASSERT_EQ(port.behaviours().size(), expected.behaviours.size());
    for (size_t i = 0; i < expected.behaviours.size(); ++i) {
        const loom::Port::Behaviour& entry = port.behaviours()[i];
        EXPECT_EQ(entry.name(), expected.behaviours[i].name) << "position " << i + 1;
        EXPECT_EQ(entry.connector->getTypeName(), expected.behaviours[i].connectorType) << entry.name();
        EXPECT_EQ(entry.connector->getName(), expected.behaviours[i].name);
        EXPECT_EQ(entry.connector->getParent(), &port);
    }
    if (expected.implementationPointsAtPort != nullptr) {
        EXPECT_TRUE(expected.implementationPointsAtPort(port));
    }
}

// Freshly made ports against their row: one, and one more made while the
// first lives (ports of a class share what the class makes once), which
// are compatible.
inline void expectPortMatchesRow(const ExpectedPort& expected) {
    std::unique_ptr<loom::Port> first = expected.make();
    std::unique_ptr<loom::Port> second = expected.make();
    expectMadePortMatchesRow(expected, *first);
    expectMadePortMatchesRow(expected, *second);
    EXPECT_TRUE(first->isCompatibleWith(second.get()));
}

// A test name made of a row's class name ("::" becomes "__").
inline std::string rowTestName(const ExpectedPort& expected) {
    std::string name = expected.className;
    for (char& c : name) {
        if (c == ':') c = '_';
    }
    return name;
}

}  // namespace port_test
