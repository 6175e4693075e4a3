// The ports text of port forwarding on real listeners: entries, warnings,
// the actual-ports text and the addresses the listeners are bound to.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>
#include <utility>
#include <vector>

#include "net/usernet/port_forward.h"
#include "tests/net/usernet/stack_fixture.h"
#include "tests/support/free_port.h"

namespace usernet_test {
namespace {

// Each search starts again at the front, which ends because the digits put in can never form a
// mark. The 3 is the length of either mark, and a text without marks comes back as it was.
std::string replacePorts(std::string text, uint16_t p, uint16_t q) {
    for (const auto& [mark, port] : {std::make_pair("{P}", p), std::make_pair("{Q}", q)}) {
        for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
            text.replace(at, 3, std::to_string(port));
    }
    return text;
}

// Asks the kernel where the socket is bound, so the tests see the real address and port rather
// than what the forward reports. The address stays in network order for inet_ntop, while the port
// has to be turned for printing.
std::string boundAddress(int descriptor) {
    sockaddr_in local{};
    socklen_t size = sizeof local;
    getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &size);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(local.sin_port));
}

// The marks {P} and {Q} are replaced in ports, actual and listeners. The warnings are compared as
// written, so a case that expects one must not have a mark in the quoted part.
struct ForwardCase {
    const char* ports;
    const char* actual;
    std::vector<const char*> warnings;
    // Host address:port -> guest address:port, per listener.
    std::vector<const char*> listeners;
};

TEST(UserNetPortForward, ThePortsTextOpensListenersAndReportsWhatItSkips) {
    const ForwardCase cases[] = {
        {"{P}=22", "{P}=22", {}, {"127.0.0.1:{P} -> 172.20.51.1:22"}},
        {"127.0.0.1:{P}=172.20.51.5:80", "{P}=172.20.51.5:80", {}, {"127.0.0.1:{P} -> 172.20.51.5:80"}},
        {"0.0.0.0:{P}=22", "{P}=22", {}, {"0.0.0.0:{P} -> 172.20.51.1:22"}},
        {"{P}=22,{Q}=80",
         "{P}=22,{Q}=80",
         {},
         {"127.0.0.1:{P} -> 172.20.51.1:22", "127.0.0.1:{Q} -> 172.20.51.1:80"}},
        {"{P}=22,", "{P}=22", {}, {"127.0.0.1:{P} -> 172.20.51.1:22"}},
        {"{P}=22,,{Q}=80",
         "{P}=22,{Q}=80",
         {"Unable to find '=' in port specification ''"},
         {"127.0.0.1:{P} -> 172.20.51.1:22", "127.0.0.1:{Q} -> 172.20.51.1:80"}},
        {"8080", "", {"Unable to find '=' in port specification '8080'"}, {}},
        {"x.y:8080=80", "", {"Unable to parse IP & Port specification 'x.y:8080'"}, {}},
        {"{P}=x.y:80", "", {"Unable to parse IP & Port specification 'x.y:80'"}, {}},
        {"70000=22", "", {"Unable to parse IP & Port specification '70000'"}, {}},
        {"{P}=0", "", {"Unable to parse IP & Port specification '0'"}, {}},
        // the entry reaches a terminal escaped
        {"\x1b[2J", "", {"Unable to find '=' in port specification '\\x1b[2J'"}, {}},
        {"a\x1b]0;x\x07=22", "", {"Unable to parse IP & Port specification 'a\\x1b]0;x\\x07'"}, {}},
        {"{P}=\xc2\x9b[1:22", "", {"Unable to parse IP & Port specification '\\xc2\\x9b[1:22'"}, {}},
        {"", "", {}, {}},
    };
    for (const ForwardCase& c : cases) {
        const uint16_t p = zrk_test::freePort();
        // The two must differ, or the cases with two entries would ask for the same port twice and
        // the second listener could not bind to it.
        uint16_t q = zrk_test::freePort();
        while (q == p) q = zrk_test::freePort();
        // A new world for each case, so that listeners of an earlier one are not counted.
        UserNetWorld world([](const uint8_t*, uint32_t) { return true; });
        std::vector<std::string> warnings;
        world.setMessageSink([&](int32_t severity, const std::string& text) {
            EXPECT_EQ(severity, UserNetWorld::kWarning) << text;
            warnings.push_back(text);
        });
        const std::string actual = openPortForwards(replacePorts(c.ports, p, q), 0xAC143301, world);
        EXPECT_EQ(actual, replacePorts(c.actual, p, q)) << c.ports;
        EXPECT_EQ(warnings, std::vector<std::string>(c.warnings.begin(), c.warnings.end())) << c.ports;
        std::vector<std::string> listeners;
        for (const UserNetWorld::ForwardListener& l : world.listeners()) {
            // The guest address goes into in_addr unchanged, so the listener has to keep it in
            // network order. inet_ntoa returns a static buffer, which is copied into the string
            // before the next round overwrites it.
            in_addr guest{l.guestAddress};
            listeners.push_back(boundAddress(l.descriptor) + " -> " + inet_ntoa(guest) + ":" +
                                std::to_string(l.guestPort));
        }
        std::vector<std::string> expected;
        for (const char* l : c.listeners) expected.push_back(replacePorts(l, p, q));
        EXPECT_EQ(listeners, expected) << c.ports;
    }
}

// The holder keeps its port taken for the whole test, so the first bind has to fail.
TEST(UserNetPortForward, ATakenPortMovesToTheNextWithAnInformation) {
    LocalSocket holder(SOCK_STREAM);
    ASSERT_TRUE(holder.bound);
    UserNetWorld world([](const uint8_t*, uint32_t) { return true; });
    std::vector<std::pair<int32_t, std::string>> messages;
    world.setMessageSink(
        [&](int32_t severity, const std::string& text) { messages.emplace_back(severity, text); });
    const std::string actual = openPortForwards(std::to_string(holder.port) + "=22", 0xAC143301, world);
    ASSERT_EQ(world.listeners().size(), 1u);
    const std::string bound = boundAddress(world.listeners()[0].descriptor);
    const std::string boundPort = bound.substr(bound.find(':') + 1);
    // Only a higher port is required, not the very next one, since other programs may hold the
    // ports in between.
    EXPECT_GT(std::stoi(boundPort), holder.port);
    EXPECT_EQ(actual, boundPort + "=22");
    // Each further taken port may add messages between the first warning and the closing
    // information, so only the two ends are compared.
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages.front(),
              std::make_pair(UserNetWorld::kWarning,
                             "Unable to bind to '127.0.0.1:" + std::to_string(holder.port) + "'"));
    EXPECT_EQ(messages.back(),
              std::make_pair(UserNetWorld::kInformation, "...binding to port " + boundPort + " instead"));
}

TEST(UserNetPortForward, AListenerOnEveryAddressNamesOnlyThePortWhenItCannotBind) {
    LocalSocket holder(SOCK_STREAM);
    UserNetWorld world([](const uint8_t*, uint32_t) { return true; });
    // Bound on 127.0.0.1, the port also blocks a listener on every address.
    std::vector<std::string> warnings;
    // The severity is ignored here, so information about another port may land in this list too;
    // only its first entry is compared.
    world.setMessageSink([&](int32_t, const std::string& text) { warnings.push_back(text); });
    openPortForwards("0.0.0.0:" + std::to_string(holder.port) + "=22", 0xAC143301, world);
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.front(), "Unable to bind to port '" + std::to_string(holder.port) + "'");
}

}  // namespace
}  // namespace usernet_test
