// DVM discovery through decoders that reach the same decoder by several
// ranges: one walk passes each decoder once, the next walk sees the wiring
// anew, a walk with another visitor inside a walk is a walk of its own, and
// wiring that loops still never ends.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bus/dvm/dvm_node.h"
#include "bus/interconnect/bus_decoder.h"
#include "framework/connect/behaviour_binding.h"

namespace qfx::testing {
namespace {

struct NamedVisitor : DVM::DownstreamVisitor {
    explicit NamedVisitor(std::string visitorName) : name(std::move(visitorName)) {}
    void visit(DVMNode*, uint32_t) override {}
    const std::string& getName() const override { return name; }
    std::string name;
};

// A slave port that logs "<child>:<visitor>" each time discovery reaches it.
// `onReach` runs after the log entry, inside the discovery call.
struct LoggingChild {
    LoggingChild(std::string childName, std::vector<std::string>& reached)
        : name(std::move(childName)), log(reached) {
        loom::bindBehaviour<&LoggingChild::discover>(port.connector.discoverDownstreamChildDVMNodes, this);
    }
    void discover(DVM::DownstreamVisitor* visitor) {
        log.push_back(name + ":" + visitor->getName());
        if (onReach) onReach();
    }

    Bus port{false};
    std::string name;
    std::vector<std::string>& log;
    std::function<void()> onReach;
};

// top reaches shared through two ranges and the default; shared serves the
// leaf. The master port starts each walk; the other children wait for the
// cases that wire them.
struct Diamond {
    Diamond() {
        master.connectTo(&top.slavePort());
        top.mapRange(0x1000, 0x1FFF, 0, 0)->connectTo(&shared.slavePort());
        top.mapRange(0x3000, 0x3FFF, 0, 0)->connectTo(&shared.slavePort());
        top.mapDefault()->connectTo(&shared.slavePort());
        shared.mapRange(0, 0xFFF, 0, 0)->connectTo(&leaf.port);
    }
    void walk(NamedVisitor& visitor) { master.connector.discoverDownstreamChildDVMNodes(&visitor); }

    std::vector<std::string> reached;
    LoggingChild leaf{"leaf", reached};
    LoggingChild added{"added", reached};
    LoggingChild late{"late", reached};
    BusDecoder shared{"board:shared"};
    BusDecoder top{"board:top"};
    Bus master{false};
};

TEST(DecoderDiscoveryWalk, EachWalkPassesEveryDecoderOnceWithTheWiringOfItsTime) {
    Diamond board;
    NamedVisitor visitor("v");
    board.walk(visitor);
    EXPECT_EQ(board.reached, (std::vector<std::string>{"leaf:v"}));

    board.shared.mapRange(0x2000, 0x2FFF, 0, 0)->connectTo(&board.added.port);
    board.reached.clear();
    board.walk(visitor);
    EXPECT_EQ(board.reached, (std::vector<std::string>{"leaf:v", "added:v"}));
}

TEST(DecoderDiscoveryWalk, AWalkWithAnotherVisitorInsideAWalkPassesTheDecodersAgain) {
    Diamond board;
    NamedVisitor outer("outer"), inner("inner");
    // A child of top, after the shared decoder was passed, walks it again
    // with its own visitor.
    board.top.mapRange(0x4000, 0x4FFF, 0, 0)->connectTo(&board.late.port);
    Bus side{false};
    side.connectTo(&board.shared.slavePort());
    board.late.onReach = [&] { side.connector.discoverDownstreamChildDVMNodes(&inner); };
    board.walk(outer);
    EXPECT_EQ(board.reached, (std::vector<std::string>{"leaf:outer", "late:outer", "leaf:inner"}));
}

TEST(DecoderDiscoveryWalkDeathTest, WiringThatLoopsBackIntoADecoderStillNeverEnds) {
    Diamond board;
    // A child of top hands the visitor back to top's slave port.
    board.top.mapRange(0x4000, 0x4FFF, 0, 0)->connectTo(&board.late.port);
    Bus back{false};
    back.connectTo(&board.top.slavePort());
    NamedVisitor visitor("v");
    board.late.onReach = [&] { back.connector.discoverDownstreamChildDVMNodes(&visitor); };
    EXPECT_DEATH(board.walk(visitor), "");
}

}  // namespace
}  // namespace qfx::testing
