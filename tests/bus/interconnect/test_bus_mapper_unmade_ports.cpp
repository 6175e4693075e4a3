// A mapper's master ports that nobody asked for are not made, yet the bus
// discovery, the DVM discovery and the listings see them as ports that
// nobody bound.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "bus/topology/bus_map.h"
#include "tests/bus/interconnect/bus_mapper_fixture.h"
#include "tests/bus/topology/bus_map_fixture.h"
#include "tests/bus/topology/fake_bus_components.h"

namespace qfx::testing {
namespace {

using bus_topology_test::FakeMaster;
using bus_topology_test::FakeSlave;

bool isMade(BusMapperCore& mapper, const std::string& name) {
    return dynamic_cast<Bus*>(mapper.publishedPorts().at(name)) != nullptr;
}

class MapperBusDiscovery : public bus_topology_test::BusMapTest {};

// Each master port is one step of the walk; a step's "ace" says whether the
// port's "aceSnoopRequest" is bound, which for a mapper's master port
// follows the snoop handling: forwarded to an ACE master above, or handled
// by the owner.
TEST_F(MapperBusDiscovery, EveryMasterPortIsAStepWithTheSnoopBindingOfItsHandling) {
    struct Case {
        const char* handling;
        uint8_t ace;
    };
    for (const Case& row : {Case{"forward", 1}, Case{"terminate", 0}, Case{"handle", 1}}) {
        SCOPED_TRACE(row.handling);
        BusMapSingleton::resetForTests();
        FakeMaster cpu("top.cpu.master", true);
        auto mapper = makeMapper<1, 4>({{"handling_of_upstream_snoop_requests", row.handling}});
        FakeSlave ram("top.ram.slave", 0x1000);
        ASSERT_TRUE(cpu.port.connectTo(mapper->findPort("qfxbus_s")));
        ASSERT_TRUE(mapper->findPort("qfxbus_m[1]")->connectTo(&ram.port));

        BusMapSingleton::startBusDiscoveryOnce();
        std::vector<const BusLink*> steps;
        for (const auto& link : BusMapSingleton::instance().links)
            if (link->from == &mapper->bus_node) steps.push_back(link.get());
        ASSERT_EQ(steps.size(), 4u);
        for (std::size_t port = 0; port < steps.size(); ++port) {
            EXPECT_EQ(steps[port]->ace, row.ace) << "port " << port;
            EXPECT_EQ(steps[port]->to, port == 1 ? &ram.node : nullptr) << "port " << port;
        }
        EXPECT_EQ(ram.requests, 1);
        EXPECT_FALSE(isMade(*mapper, "qfxbus_m[3]")) << "the walk makes no port";
    }
}

TEST(MapperUnmadePorts, TheDVMDiscoveryPassesThemByAndMakesNone) {
    auto mapper = makeMapper<1, 64>();
    MapperDownstream below(mapper->masterPort(2));
    mapper->discoverDVMNodes();
    EXPECT_TRUE(mapper->downstream_dvm_nodes.initialised);
    EXPECT_EQ(below.discoveries.size(), 1u);
    EXPECT_FALSE(isMade(*mapper, "qfxbus_m[3]"));
}

// The listing printed for a missing port names each port's type.
std::string missingPortReport(BusMapperCore& mapper) {
    ::testing::internal::CaptureStdout();
    mapper.findPort("nope");
    return ::testing::internal::GetCapturedStdout();
}

TEST(MapperUnmadePorts, TheMissingPortReportReadsAsWithEveryPortMade) {
    auto mapper = makeMapper<1, 64>();
    const std::string unmade = missingPortReport(*mapper);
    EXPECT_NE(unmade.find("\tqfxbus_m[63]\t" + Bus().getTypeName() + "\n"), std::string::npos) << unmade;
    mapper->masterPort(63);
    EXPECT_EQ(missingPortReport(*mapper), unmade);
}

std::string portListing(BusMapperCore& mapper) {
    setenv(loom::kPortDiscoveryVariable, "", 1);
    std::ostringstream text;
    loom::dbgPrintPortsOn(&mapper, text);
    unsetenv(loom::kPortDiscoveryVariable);
    return text.str();
}

TEST(MapperUnmadePorts, PortDiscoveryListsTheWholeArray) {
    auto mapper = makeMapper<1, 64>();
    const std::string unmade = portListing(*mapper);
    EXPECT_NE(unmade.find("qfxbus_m[63-0] : VELK::qfx.QFXBus\n"), std::string::npos) << unmade;
    mapper->masterPort(63);
    EXPECT_EQ(portListing(*mapper), unmade);
}

// A plug-in binds through port discovery: what it is handed must be ports
// that bind, not the stand-ins of ports nobody asked for yet.
TEST(MapperUnmadePorts, PortDiscoveryHandsOutMadePorts) {
    auto mapper = makeMapper<1, 64>();
    loom::Component::internal_t::master_port_t asking;
    ASSERT_TRUE(asking.connectTo(mapper->findPort(loom::kExtraControlPortName)));
    setenv(loom::kPortDiscoveryVariable, "", 1);
    const loom::PortMap* ports = asking.getPortMap();
    unsetenv(loom::kPortDiscoveryVariable);
    ASSERT_NE(ports, nullptr);
    for (uint32_t index = 0; index < 64; ++index) {
        const std::string name = "qfxbus_m[" + std::to_string(index) + "]";
        EXPECT_NE(dynamic_cast<Bus*>(ports->at(name)), nullptr) << name;
    }
}

}  // namespace
}  // namespace qfx::testing
