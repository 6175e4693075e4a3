// A bus map emptied before each test, and links listed the way discovery
// lists them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bus/topology/bus_map.h"

namespace bus_topology_test {

class BusMapTest : public ::testing::Test {
protected:
    void SetUp() override { qfx::BusMapSingleton::resetForTests(); }

    // A link from `from` to `to` (either may be null) over [start, end],
    // listed at both ends.
    static qfx::BusLink& link(qfx::BusNode* from, qfx::BusNode* to, uint64_t start = 0,
                              uint64_t end = ~uint64_t{0}) {
        qfx::BusLink& made = qfx::BusMapSingleton::createLink(from, 0);
        made.to = to;
        made.rangeStart = start;
        made.rangeEnd = end;
        qfx::BusMapSingleton::recordLink(made);
        return made;
    }

    static const std::vector<qfx::BusNode*>& listed() { return qfx::BusMapSingleton::instance().nodes; }

    static std::vector<qfx::BusNode*> downstreamOf(const qfx::BusNode& node) {
        std::vector<qfx::BusNode*> out;
        for (std::size_t i = 0; i < node.numDownstreamLinks(); ++i) out.push_back(node.downstreamNode(i));
        return out;
    }

    static std::vector<qfx::BusNode*> upstreamOf(const qfx::BusNode& node) {
        std::vector<qfx::BusNode*> out;
        for (std::size_t i = 0; i < node.numUpstreamLinks(); ++i) out.push_back(node.upstreamNode(i));
        return out;
    }
};

}  // namespace bus_topology_test
