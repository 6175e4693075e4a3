// DVM discovery through decoders that reach the same decoder by several
// ranges: what answers the visitor below a shared decoder is reached at every
// arrival, as the wiring is at each walk; a decoder that reached only
// decoders is passed once a walk, except by a walk with another visitor; and
// wiring that loops still never ends.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bus/dvm/dvm_node.h"
#include "bus/interconnect/bus_decoder.h"
#include "bus/interconnect/discovery_walk.h"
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

// top reaches shared through two ranges and the default. The master port
// starts each walk; the children wait for the cases that wire them.
struct Diamond {
    Diamond() {
        master.connectTo(&top.slavePort());
        top.mapRange(0x1000, 0x1FFF, 0, 0)->connectTo(&shared.slavePort());
        top.mapRange(0x3000, 0x3FFF, 0, 0)->connectTo(&shared.slavePort());
        top.mapDefault()->connectTo(&shared.slavePort());
    }
    void walk(NamedVisitor& visitor) { master.connector.discoverDownstreamChildDVMNodes(&visitor); }

    std::vector<std::string> reached;
    LoggingChild leaf{"leaf", reached};
    LoggingChild added{"added", reached};
    LoggingChild late{"late", reached};
    BusDecoder inner{"board:inner"};
    BusDecoder shared{"board:shared"};
    BusDecoder top{"board:top"};
    Bus master{false};
};

TEST(DecoderDiscoveryWalk, WhatAnswersBelowASharedDecoderIsReachedAtEveryArrivalAsWiredThen) {
    for (const bool throughInner : {false, true}) {
        SCOPED_TRACE(throughInner ? "the leaf below a decoder below shared" : "the leaf below shared");
        Diamond board;
        if (throughInner) {
            board.shared.mapRange(0, 0xFFF, 0, 0)->connectTo(&board.inner.slavePort());
            board.inner.mapRange(0, 0xFFF, 0, 0)->connectTo(&board.leaf.port);
        } else {
            board.shared.mapRange(0, 0xFFF, 0, 0)->connectTo(&board.leaf.port);
        }
        NamedVisitor visitor("v");
        board.walk(visitor);
        EXPECT_EQ(board.reached, (std::vector<std::string>(3, "leaf:v")));

        board.shared.mapRange(0x2000, 0x2FFF, 0, 0)->connectTo(&board.added.port);
        board.reached.clear();
        board.walk(visitor);
        EXPECT_EQ(board.reached,
                  (std::vector<std::string>{"leaf:v", "added:v", "leaf:v", "added:v", "leaf:v", "added:v"}));
    }
}

// Whether a decoder passes the visitor on when reached, as the bus decoder
// does: `reach` hands it to each of its mappings in turn.
bool passes(const BusDecoder& decoder, const DVM::DownstreamVisitor& visitor,
            const std::vector<std::function<void()>>& reach) {
    DiscoveryWalk::Step step(decoder, &visitor);
    if (step.walkedBefore()) return false;
    for (const auto& mapping : reach) step.passOn(mapping);
    step.finish();
    return true;
}

TEST(DecoderDiscoveryWalk, ADecoderThatReachedOnlyDecodersIsPassedOnceAWalkOfItsVisitor) {
    Diamond board;
    NamedVisitor visitor("v"), other("other");
    const std::function<void()> aNode = [] {};
    const std::function<void()> aDecoderOfNothing = [&] { passes(board.inner, visitor, {}); };
    BusDecoder lower{"board:lower"};
    const std::function<void()> aDecoderOfANode = [&] { passes(lower, visitor, {aNode}); };
    const std::function<void()> anotherVisitorsWalk = [&] { passes(board.inner, other, {}); };
    struct Case {
        const char* what;
        std::vector<std::function<void()>> sharedReaches;
        std::vector<bool> sharedPasses;
    };
    const Case cases[] = {
        {"only a decoder", {aDecoderOfNothing}, {true, false}},
        {"nothing", {}, {true, false}},
        {"a node", {aNode}, {true, true}},
        {"a decoder, then a node", {aDecoderOfNothing, aNode}, {true, true}},
        {"a decoder, then a decoder of a node", {aDecoderOfNothing, aDecoderOfANode}, {true, true}},
        {"another visitor's walk", {anotherVisitorsWalk}, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<bool> sharedPasses;
        const auto reachShared = [&] {
            sharedPasses.push_back(passes(board.shared, visitor, c.sharedReaches));
        };
        passes(board.top, visitor, {reachShared, reachShared});
        EXPECT_EQ(sharedPasses, c.sharedPasses);
    }
    // Inside a walk, another visitor passes the decoders the walk passed.
    bool otherPassed = false;
    const auto reachShared = [&] { passes(board.shared, visitor, {}); };
    const auto otherReachesShared = [&] { otherPassed = passes(board.shared, other, {}); };
    passes(board.top, visitor, {reachShared, otherReachesShared});
    EXPECT_TRUE(otherPassed);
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
