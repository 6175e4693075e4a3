// A published port array made on first use: what is published before and
// after a port is asked for, the order ports are made in, and the names
// that are not the array's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bus/protocol/bus_ports.h"
#include "bus/protocol/lazy_port_array.h"
#include "framework/component/component.h"

namespace qfx::testing {
namespace {

// The setup callback records each index in madeInOrder and checks that the port can already be
// found under its final name: "bus" when count is 1, "bus[2]" for index 2 of a larger array.
struct Owner : loom::Component {
    explicit Owner(uint32_t count)
        : loom::Component("top:owner", nullptr),
          ports(*this, "bus", count, "VELK::qfx.QFXBus", [this, count](Bus& port, uint32_t index) {
              madeInOrder.push_back(index);
              EXPECT_EQ(lookupPort(count == 1 ? "bus" : "bus[" + std::to_string(index) + "]"), &port)
                  << "published before its setup runs";
          }) {}

    // Declared before ports, so it is constructed before, and destroyed after, the array whose
    // callback appends to it.
    std::vector<uint32_t> madeInOrder;
    LazyPortArray<Bus, loom::Component> ports;
};

TEST(LazyPortArray, StandInsCarryTheRealPortsNamesUntilAPortIsAskedFor) {
    Owner owner(4);
    const Bus real;
    for (const char* name : {"bus[0]", "bus[3]"}) {
        loom::Port* standIn = owner.publishedPorts().at(name);
        EXPECT_EQ(standIn->getName(), name);
        EXPECT_EQ(standIn->getParent(), &owner);
        EXPECT_EQ(standIn->getProtocolName(), real.getProtocolName());
        EXPECT_EQ(standIn->getTypeName(), real.getTypeName());
    }
    EXPECT_EQ(owner.ports.made(0), nullptr);
    EXPECT_TRUE(owner.madeInOrder.empty());
}

TEST(LazyPortArray, AskingForAPortMakesItAndEveryLowerOneInOrder) {
    Owner owner(4);
    Bus* second = owner.ports.lookup("bus[2]");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(owner.madeInOrder, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(owner.publishedPorts().at("bus[2]"), second);
    EXPECT_EQ(second->getHierarchicalName(), "top.owner.bus[2]");
    EXPECT_EQ(owner.ports.made(2), second);
    EXPECT_EQ(owner.ports.made(3), nullptr);

    // Asking again for a made port returns the same object without a second setup; a repeat would
    // show up as an extra 1 in the final order check.
    EXPECT_EQ(owner.ports.lookup("bus[1]"), owner.ports.made(1));
    Bus* third = &owner.ports.make(3);  // made before the map is read: making replaces its entry
    EXPECT_EQ(third, owner.publishedPorts().at("bus[3]"));
    EXPECT_EQ(owner.madeInOrder, (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(owner.publishedPorts().size(), 2u + 4u) << "$control, $extra_control_port and the array";
}

TEST(LazyPortArray, NamesThatAreNotTheArraysMakeNothing) {
    // With four ports the valid indices are 0 to 3, so bus[4] is just past the end. 4294967296 is
    // 2^32, which would turn into index 0 if it were cut to 32 bits.
    for (const char* name : {"bus", "bus[4]", "bus[02]", "bus[]", "bus[1", "bus[x]", "bus[1]x", "bus[-1]",
                             "bus[4294967296]", "bus[99999999999]", "other[1]", "bu[1]", ""}) {
        // A new owner for each name keeps a port made by one name from affecting the check of the
        // next.
        Owner owner(4);
        EXPECT_EQ(owner.ports.lookup(name), nullptr) << name;
        EXPECT_TRUE(owner.madeInOrder.empty()) << name;
    }
}

TEST(LazyPortArray, ASinglePortTakesTheArraysName) {
    Owner owner(1);
    // With a count of 1 the indexed form is neither accepted by lookup nor published.
    EXPECT_EQ(owner.ports.lookup("bus[0]"), nullptr);
    EXPECT_EQ(owner.publishedPorts().count("bus[0]"), 0u);
    Bus* port = owner.ports.lookup("bus");
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(owner.publishedPorts().at("bus"), port);
    EXPECT_EQ(owner.madeInOrder, std::vector<uint32_t>{0});
}

}  // namespace
}  // namespace qfx::testing
