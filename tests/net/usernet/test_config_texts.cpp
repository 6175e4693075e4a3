// The texts user-mode networking reads (options, subnet, resolver file)
// and the address plan the subnet gives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "net/usernet/address_plan.h"
#include "net/usernet/option_list.h"
#include "net/usernet/resolver_config.h"
#include "net/usernet/subnet_spec.h"
#include "tests/net/usernet/stack_fixture.h"

namespace usernet_test {
namespace {

using Texts = std::vector<std::string>;

// Runs tables of input texts through the option, subnet and resolver parsers and compares each
// whole result, so odd input is pinned down as firmly as good input. The parsers report no errors
// by throwing: a bad subnet gives the default with parsed false, and a resolver file that is
// absent gives an empty list. The last test takes the default subnet as numbers and follows how an
// address plan shares it out among the stack, its name servers and the guests.
TEST(UserNetOptions, PiecesAreTrimmedLoweredAndSplitAtTheFirstSeparator) {
    // The list is flat, a key and then its value, with an empty value where no separator stands.
    // Blanks go only from the ends of a piece, so "a = b" keeps the ones around its separator, and
    // a piece of nothing but blanks is dropped.
    const struct {
        const char* text;
        Texts list;
    } cases[] = {
        {"TCP.DACK=Off, tcp.recv_buffer:64k,, \t,", {"tcp.dack", "off", "tcp.recv_buffer", "64k"}},
        {"novalue", {"novalue", ""}},
        {"a = b", {"a ", " b"}},
        {"k=v=w:x", {"k", "v=w:x"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseUserNetOptions(c.text), c.list) << c.text;
}

TEST(UserNetSubnet, TheFourFormsAndThePrefixLimits) {
    const struct {
        const char* text;
        uint32_t network;
        int32_t prefix;
        bool parsed;
    } cases[] = {
        {"10.1.2.3/8", 0x0A000000, 8, true},
        {"192.168.7/24", 0xC0A80700, 24, true},
        {"10/8", 0x0A000000, 8, true},
        {"1.2.3.4/30", 0x01020300, 29, true},
        {"1.2.3.4/32", 0x01020300, 29, true},
        {"266.2.3.4/16", 0x0A020000, 16, true},
        {" +10.0.0.1/16 tail", 0x0A000000, 16, true},
        {"10.0.0.0", 0xAC143300, 24, false},
        {"", 0xAC143300, 24, false},
    };
    for (const auto& c : cases) {
        const SubnetSpec spec = parseSubnetSpec(c.text);
        EXPECT_EQ(spec.network, c.network) << c.text;
        EXPECT_EQ(spec.prefix, c.prefix) << c.text;
        EXPECT_EQ(spec.parsed, c.parsed) << c.text;
    }
}

// No network has a prefix of 0 or more than 32 bits: the default stands.
TEST(UserNetSubnet, APrefixOfNoNetworkIsNoSubnet) {
    // 33 is refused, not lowered to 29 as 32 is.
    for (const char* text : {"1.2.3.4/0", "1.2.3.4/33", "10/-8"}) {
        const SubnetSpec spec = parseSubnetSpec(text);
        EXPECT_FALSE(spec.parsed) << text;
        EXPECT_EQ(spec.network, 0xAC143300u) << text;
        EXPECT_EQ(spec.prefix, 24) << text;
    }
}

// A resolver file of the test's own, removed afterwards.
class ResolverFile {
public:
    explicit ResolverFile(const std::string& text) {
        // mkstemp writes the unique name over the X's, so this has to be a writable array.
        char name[] = "/tmp/zrk_resolv_XXXXXX";
        const int fd = mkstemp(name);
        // Only the name is needed from here on; the stream below opens the file again by path.
        close(fd);
        path_ = name;
        // The temporary stream is flushed and closed at the end of this statement, so a reader
        // sees the whole text.
        std::ofstream(path_) << text;
    }
    ~ResolverFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

TEST(UserNetResolver, NameServersInOrderAndTheLastSearchLineWins) {
    const struct {
        const char* text;
        std::vector<const char*> servers;
        Texts domains;
    } cases[] = {
        {"nameserver 127.0.0.1\n  nameserver\t10.0.0.2 extra\n", {"127.0.0.1", "10.0.0.2"}, {}},
        {"search aa.bb cc.dd\ndomain ee.ff\n", {}, {"ee.ff"}},
        {"domain ee.ff\nsearch aa.bb cc.dd\n", {}, {"aa.bb", "cc.dd"}},
        {";nameserver 1.2.3.4\n# nameserver 1.2.3.5\n\noptions ndots:2\n", {}, {}},
        {"nameserver not.an.address\n", {"255.255.255.255"}, {}},
    };
    for (const auto& c : cases) {
        const ResolverFile file(c.text);
        const ResolverConfig config = readResolverConfig(file.path());
        std::vector<uint32_t> servers;
        for (const char* server : c.servers) servers.push_back(ip(server));
        EXPECT_EQ(config.nameServers, servers) << c.text;
        EXPECT_EQ(config.searchDomains, c.domains) << c.text;
    }
    EXPECT_TRUE(readResolverConfig("/nonexistent/resolv.conf").nameServers.empty());
}

TEST(UserNetAddressPlan, TheDefaultSubnetAndTwoNameServers) {
    UserNetProxy::address_plan plan;
    // The plan takes the network in host byte order, and special_bound is in host order too; the
    // other addresses compare equal to what ip() gives.
    plan.compute(0xAC143300, 24);
    EXPECT_EQ(plan.gateway(), ip("172.20.51.254"));
    EXPECT_EQ(plan.host_alias(), ip("172.20.51.253"));
    EXPECT_EQ(plan.special_bound(), 0xAC1433FCu);
    plan.add_name_server(ip("127.0.0.1"));
    plan.add_name_server(ip("10.0.0.2"));
    // The first name server shares the gateway's address, and the second gets the next free one
    // below the host alias.
    EXPECT_EQ(plan.name_server_at(0), ip("172.20.51.254"));
    EXPECT_EQ(plan.name_server_at(1), ip("172.20.51.252"));
    EXPECT_EQ(plan.name_server_at(2), std::nullopt);
    EXPECT_EQ(plan.host_name_server(ip("172.20.51.252")), ip("10.0.0.2"));
    EXPECT_EQ(plan.offered_name_server(ip("127.0.0.1")), ip("172.20.51.254"));
    EXPECT_EQ(plan.offered_name_server(ip("127.0.0.2")), std::nullopt);

    using P = UserNetProxy::address_plan;
    // With .254 to .252 given out, .251 still counts as the stack's, and .250 is the highest guest
    // address. The network address .0 is classed as a guest's.
    const struct {
        const char* address;
        P::address_class kind;
    } cases[] = {
        {"255.255.255.255", P::kBroadcast},  {"172.20.51.255", P::kBroadcast},
        {"10.0.0.1", P::kOutside},           {"172.20.52.0", P::kOutside},
        {"172.20.51.251", P::kStackAddress}, {"172.20.51.254", P::kStackAddress},
        {"172.20.51.250", P::kGuestAddress}, {"172.20.51.0", P::kGuestAddress},
        {"172.20.51.1", P::kGuestAddress},
    };
    for (const auto& c : cases) EXPECT_EQ(plan.classify(ip(c.address)), c.kind) << c.address;
}

}  // namespace
}  // namespace usernet_test
