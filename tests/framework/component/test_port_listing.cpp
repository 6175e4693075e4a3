// The port listing of loom::dbgPrintPortsOn, with and without port discovery.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "component_test_support.h"

namespace component_test {
namespace {

// Binary mode keeps line ends as they are in the file. A file that cannot be opened gives an empty
// string, so the comparison in the test is what reports it.
std::string readGolden(const std::string& name) {
    std::ifstream file(std::string(ZRK_COMPONENT_GOLDEN_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Port arrays of two protocols, names that only look like elements, and
// an index too large to group.
class ListedComponent : public loom::Component {
public:
    ListedComponent() : loom::Component("top:listed", nullptr) {
        // Indices 0 to 7 are contiguous; the next line adds 12 and so leaves a gap from 8 to 11 in
        // the same array.
        for (uint32_t i = 0; i < 8; ++i) publishMasterPortIndexed("IRQ", &irq[i], i);
        publishMasterPortIndexed("IRQ", &irq[8], 12);
        publishPeerPortIndexed("data", &data[0], 0);
        publishPeerPortIndexed("data", &data[1], 1);
        // The third element of "data" is a Signal while the first two are ValuePorts, so one array
        // name covers two protocols.
        publishPeerPortIndexed("data", &lines[0], 2);
        // "[3]" has no array name before the bracket and "big[]" has no index inside it.
        publishSlavePort("[3]", &lines[1]);
        publishSlavePort("big[]", &lines[2]);
        publishSlavePort("reset_in", &lines[3]);
        publishSlavePortIndexed("x", &lines[4], 4096);
    }

    // The ports are published by address from the constructor body, when these members already
    // exist, and they live as long as the component.
    loom::Signal irq[9];
    loom::ValuePort data[2];
    loom::Signal lines[5];
};

std::string listing(loom::ComponentBase* component) {
    std::ostringstream text;
    loom::dbgPrintPortsOn(component, text);
    return text.str();
}

TEST(PortListing, WithoutDiscoveryThePortsAreNotEnumerable) {
    // The variable is settled before the component is built. The test with discovery does the same
    // and keeps it set until the listing is taken.
    unsetenv(loom::kPortDiscoveryVariable);
    ListedComponent component;
    EXPECT_EQ(listing(&component), readGolden("ports_discovery_disabled.txt"));
}

TEST(PortListing, WithDiscoveryArraysAreGrouped) {
    setenv(loom::kPortDiscoveryVariable, "", 1);
    ListedComponent component;
    const std::string text = listing(&component);
    // Removed before the checks, so that later tests in this process do not inherit it.
    unsetenv(loom::kPortDiscoveryVariable);
    EXPECT_EQ(text, readGolden("ports_discovery_enabled.txt"));
    // The asking port leaves nothing behind.
    auto* discovery = static_cast<loom::PortMapPort*>(component.findPort(loom::kExtraControlPortName));
    EXPECT_TRUE(discovery->getPortMap.connectedFrom().empty());
}

TEST(PortListing, ComponentsWithoutDiscoveryPortCannotBeListed) {
    GenComponent gen("top:gen", nullptr);
    std::string text;
    // The failed port lookup writes its own message to standard output, apart from the listing, so
    // both texts are captured.
    const std::string out = stdoutOf([&] { text = listing(&gen); });
    EXPECT_EQ(text, "Ports:-\n    <unable to fetch ports>\n");
    // Searching backwards from position 0 can only match at the start, so this is a prefix test
    // and the rest of the output is left open.
    EXPECT_EQ(out.rfind("findPort() failed for '$extra_control_port' in top.gen", 0), 0u);
    EXPECT_EQ(listing(nullptr), "Ports:-\n    <unable to fetch ports>\n");
}

}  // namespace
}  // namespace component_test
