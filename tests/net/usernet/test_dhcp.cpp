// The DHCP server: offers, requests, declines, releases and informs, the
// reply's options and their order, and the bounded option data.
#include <gtest/gtest.h>

#include <map>

#include "net/usernet/domain_search.h"
#include "tests/net/usernet/stack_fixture.h"

namespace usernet_test {
namespace {

// Plays DHCP clients against the stack's server and checks the replies byte by byte. A test builds
// a message with dhcpMessage, and the fixture wraps it in UDP, feeds it in, and splits each reply
// into its fixed part and its options. Leases live in the stack of the fixture, so the steps of
// one test build on each other and their order matters. Time is world.clock in milliseconds, which
// moves only when a test sets it. The last test calls the domain search encoder directly, without
// a server.
const ipv4_address kBroadcast = ip("255.255.255.255");
const mac_address kOtherMac = {2, 0, 0, 0, 0, 2};

// A reply taken apart: the fixed part and the options in order.
struct Reply {
    Parsed udp;
    Bytes fixed;
    std::vector<DhcpOption> options;
    // Relies on the server putting option 53 first; at() throws when there are no options, so a
    // missing reply cannot pass for a type.
    uint8_t type() const { return options.at(0).data.at(0); }
    // Offsets in the fixed part: the client's own address is at 12, the one given to it at 16.
    Bytes yiaddr() const { return Bytes(fixed.begin() + 16, fixed.begin() + 20); }
    Bytes ciaddr() const { return Bytes(fixed.begin() + 12, fixed.begin() + 16); }
    std::vector<uint8_t> codes() const {
        std::vector<uint8_t> list;
        for (const DhcpOption& o : options) list.push_back(o.code);
        return list;
    }
};

struct DhcpFixture : StackFixture {
    // Sends from 0.0.0.0:68 to `destination`:67; the replies.
    std::vector<Reply> send(const Bytes& message, ipv4_address destination = kBroadcast,
                            ipv4_address source = ip("0.0.0.0")) {
        input(udpFrame(destination, 68, 67, message, source));
        std::vector<Reply> replies;
        for (const Bytes& frame : world.takeFrames()) {
            Reply r;
            r.udp = parse(frame);
            // EXPECT and not ASSERT, because ASSERT returns without a value and so needs a void
            // function.
            EXPECT_EQ(r.udp.destinationPort, 68) << "only DHCP replies";
            // 236 bytes of fixed fields and the four-byte magic cookie come before the first
            // option.
            if (r.udp.data.size() < 240) continue;
            const Bytes& d = r.udp.data;
            r.fixed.assign(d.begin(), d.begin() + 240);
            // Each option is a code, a length and that many bytes, so a four-byte lease time moves
            // i on by six. The walk ends at code 255.
            for (std::size_t i = 240; i < d.size() && d[i] != 255; i += 2u + d[i + 1])
                r.options.push_back({d[i], Bytes(d.begin() + i + 2, d.begin() + i + 2 + d[i + 1])});
            // The end mark has to be the last byte, so padding after it would fail here.
            EXPECT_EQ(d.back(), 255);
            replies.push_back(r);
        }
        return replies;
    }
    Reply only(const Bytes& message, ipv4_address destination = kBroadcast,
               ipv4_address source = ip("0.0.0.0")) {
        auto replies = send(message, destination, source);
        EXPECT_EQ(replies.size(), 1u);
        // After a wrong count the test goes on, with an empty Reply when nothing came.
        return replies.empty() ? Reply{} : replies[0];
    }
};

DhcpOption type(uint8_t t) {
    return {53, {t}};
}
DhcpOption requested(const char* address) {
    return {50, addressBytes(address)};
}

TEST(UserNetDhcp, TheFirstDiscoverIsOfferedThePoolsFirstAddress) {
    DhcpFixture f;
    f.stack.ipv4.add_name_server(ip("127.0.0.53"));
    f.stack.search_domains = {"aa.bb", "cc.bb"};
    // Option 55 lists what the client wants. The server answers in its own order, not the
    // client's, and leaves out 42.
    const Reply offer = f.only(dhcpMessage(kGuestMac, {type(1), {55, {119, 28, 6, 3, 1, 42}}}));
    EXPECT_EQ(offer.udp.source, kGateway);
    EXPECT_EQ(offer.udp.sourcePort, 67);
    EXPECT_EQ(offer.udp.destination, kBroadcast);
    EXPECT_EQ(offer.udp.destinationPort, 68);
    EXPECT_EQ(offer.udp.destinationMac, UserNetProxy::kBroadcastMac);
    EXPECT_EQ(offer.fixed[0], 2);
    // The transaction id, by which the client matches the reply to its question.
    EXPECT_EQ(Bytes(offer.fixed.begin() + 4, offer.fixed.begin() + 8), (Bytes{0xCA, 0, 0, 0xFE}));
    EXPECT_EQ(offer.yiaddr(), addressBytes("172.20.51.1"));
    EXPECT_EQ(Bytes(offer.fixed.begin() + 20, offer.fixed.begin() + 24), addressBytes("172.20.51.254"));
    EXPECT_EQ(offer.ciaddr(), addressBytes("0.0.0.0"));
    EXPECT_EQ(offer.codes(), (std::vector<uint8_t>{53, 54, 51, 1, 3, 6, 28, 119}));
    EXPECT_EQ(offer.type(), 2);
    EXPECT_EQ(offer.options[1].data, addressBytes("172.20.51.254"));
    // 0x00015180 is 86400 seconds, one day.
    EXPECT_EQ(offer.options[2].data, (Bytes{0, 1, 0x51, 0x80}));
    EXPECT_EQ(offer.options[3].data, addressBytes("255.255.255.0"));
    EXPECT_EQ(offer.options[4].data, addressBytes("172.20.51.254"));
    EXPECT_EQ(offer.options[5].data, addressBytes("172.20.51.254"));
    EXPECT_EQ(offer.options[6].data, addressBytes("172.20.51.255"));
    // The second domain ends in a pointer, 0xC0 3, to offset 3, where the label "bb" of the first
    // begins.
    EXPECT_EQ(offer.options[7].data, (Bytes{2, 'a', 'a', 2, 'b', 'b', 0, 2, 'c', 'c', 0xC0, 3}));
}

TEST(UserNetDhcp, RequestsAreAcknowledgedOrRefused) {
    DhcpFixture f;
    // No discover came before; a request for the right address is enough to get the lease.
    Reply ack = f.only(dhcpMessage(kGuestMac, {type(3), requested("172.20.51.1")}));
    EXPECT_EQ(ack.type(), 5);
    EXPECT_EQ(ack.yiaddr(), addressBytes("172.20.51.1"));
    EXPECT_EQ(f.only(dhcpMessage(kOtherMac, {type(3), requested("172.20.51.1")})).type(), 6);
    // This client holds .1, so another address is refused even though nobody has it.
    const Reply nak = f.only(dhcpMessage(kGuestMac, {type(3), requested("172.20.51.200")}));
    EXPECT_EQ(nak.type(), 6);
    EXPECT_EQ(nak.codes(), (std::vector<uint8_t>{53, 54}));
    EXPECT_EQ(f.only(dhcpMessage(kOtherMac, {type(1)})).yiaddr(), addressBytes("172.20.51.2"));
    EXPECT_EQ(f.only(dhcpMessage(kGuestMac, {type(1)})).yiaddr(), addressBytes("172.20.51.1"))
        << "a lease holder is offered its address again";
    // Option 54 names another server, so the client chose that one and this server keeps quiet
    // instead of refusing.
    EXPECT_TRUE(
        f.send(dhcpMessage(kGuestMac, {type(3), requested("172.20.51.1"), {54, addressBytes("10.0.0.1")}}))
            .empty());
    EXPECT_EQ(
        f.only(dhcpMessage(kGuestMac, {type(3), {54, addressBytes("172.20.51.254")}}, "172.20.51.1")).type(),
        5)
        << "renewal by ciaddr";
}

TEST(UserNetDhcp, LeasesExpireADayAfterTheirLastRequest) {
    DhcpFixture f;
    f.only(dhcpMessage(kGuestMac, {type(3), requested("172.20.51.1")}));
    // The lease still holds at exactly 86400 * 1000 ms and is gone one millisecond later. The
    // refused request in between does not extend it.
    f.world.clock = 86400000;
    EXPECT_EQ(f.only(dhcpMessage(kOtherMac, {type(3), requested("172.20.51.1")})).type(), 6);
    f.world.clock = 86400001;
    EXPECT_EQ(f.only(dhcpMessage(kOtherMac, {type(3), requested("172.20.51.1")})).type(), 5);
}

TEST(UserNetDhcp, DeclineAndReleaseGoByCiaddr) {
    DhcpFixture f;
    f.only(dhcpMessage(kGuestMac, {type(3), requested("172.20.51.1")}));
    EXPECT_TRUE(f.send(dhcpMessage(kGuestMac, {type(4)})).empty());
    // Leases are keyed by the distance from the pool's first address: .1 is 0, and .3 further down
    // is 2.
    EXPECT_EQ(f.stack.dhcp.leases().at(0).client, kGuestMac) << "ciaddr 0.0.0.0 changes nothing";
    EXPECT_TRUE(f.send(dhcpMessage(kOtherMac, {type(7)}, "172.20.51.1")).empty());
    EXPECT_TRUE(f.stack.dhcp.leases().empty()) << "released whoever holds it";
    // Nobody holds .3, yet declining it makes an entry that marks the address as unusable.
    f.send(dhcpMessage(kGuestMac, {type(4)}, "172.20.51.3"));
    ASSERT_EQ(f.stack.dhcp.leases().count(2), 1u);
    EXPECT_TRUE(f.stack.dhcp.leases().at(2).declined);
    f.world.clock = 1;
    // The list ends up empty, which also shows that an offer alone records no lease.
    f.send(dhcpMessage(kGuestMac, {type(1)}));  // any message purges it
    EXPECT_TRUE(f.stack.dhcp.leases().empty());
}

TEST(UserNetDhcp, InformIsAnsweredToTheClientWithoutALease) {
    DhcpFixture f;
    f.learnGuest();
    f.input(ethernet(UserNetProxy::kBroadcastMac, 0x0806,
                     arp(2, ip("172.20.51.50"), ip("172.20.51.50"))));  // the client's MAC
    const Reply ack = f.only(dhcpMessage(kGuestMac, {type(8)}, "172.20.51.50"), kGateway, ip("172.20.51.50"));
    EXPECT_EQ(ack.type(), 5);
    EXPECT_EQ(ack.udp.destination, ip("172.20.51.50"));
    EXPECT_EQ(ack.ciaddr(), addressBytes("172.20.51.50"));
    EXPECT_EQ(ack.yiaddr(), addressBytes("0.0.0.0"));
    // An inform gives out no address, so there is no lease time either.
    EXPECT_EQ(ack.codes(), (std::vector<uint8_t>{53, 54}));
}

TEST(UserNetDhcp, ForeignHardwareAndTruncatedMessagesAreIgnored) {
    DhcpFixture f;
    Bytes wrongType = dhcpMessage(kGuestMac, {type(1)});
    // Byte 1 is the hardware type; the cookie changed below fills bytes 236 to 239.
    wrongType[1] = 6;
    Bytes wrongCookie = dhcpMessage(kGuestMac, {type(1)});
    wrongCookie[239] = 0;
    Bytes cutOption = dhcpMessage(kGuestMac, {type(1), requested("172.20.51.9")});
    cutOption.resize(cutOption.size() - 3);  // option 50 loses two bytes and the end
    Bytes emptyType = dhcpMessage(kGuestMac, {{53, {}}});
    // In the cut message option 53 is still whole, but one truncated option spoils the entire
    // message.
    for (const Bytes& bad : {wrongType, wrongCookie, cutOption, emptyType}) EXPECT_TRUE(f.send(bad).empty());
    Bytes fixedPartCut = dhcpMessage(kGuestMac, {});
    // One byte short of the fixed part with its cookie.
    fixedPartCut.resize(239);
    EXPECT_TRUE(f.send(fixedPartCut).empty());
}

TEST(UserNetDhcp, AFullPoolOffersTheAddressPastIt) {
    DhcpFixture f;
    // Of .0 to .7, the broadcast address is .7, the gateway .6 and the host alias .5. With .4 kept
    // back as well, .1 to .3 remain.
    f.stack.ipv4.set_subnet(0x0A000000, 29);  // 10.0.0.0/29: three addresses
    for (uint8_t i = 1; i <= 3; ++i) {
        const mac_address client = {2, 0, 0, 0, 1, i};
        const std::string address = "10.0.0." + std::to_string(i);
        EXPECT_EQ(f.only(dhcpMessage(client, {type(1)}), kBroadcast).yiaddr(), addressBytes(address.c_str()));
        // The request is what takes the address; after the discover alone, the next client would
        // be offered the same one.
        f.only(dhcpMessage(client, {type(3), requested(address.c_str())}));
    }
    EXPECT_EQ(f.only(dhcpMessage(kGuestMac, {type(1)})).yiaddr(), addressBytes("10.0.0.4"));
    // The address past the pool can be offered but not leased.
    EXPECT_EQ(f.only(dhcpMessage(kGuestMac, {type(3), requested("10.0.0.4")})).type(), 6);
}

TEST(UserNetDhcp, OptionDataStaysWithin255Bytes) {
    DhcpFixture f;
    // 70 addresses would need 280 bytes. Only whole ones are sent, so 63 of them, 252 bytes, fit
    // into the one-byte length.
    for (int i = 0; i < 70; ++i) f.stack.ipv4.add_name_server(UserNetProxy::to_network(0x7F000100 + i));
    // A DNS label has at most 63 bytes, so this domain is skipped. The 30 after it would take 327
    // bytes even when compressed, which forces the list to be cut.
    std::vector<std::string> domains = {std::string(64, 'x') + ".bb"};
    for (int i = 0; i < 30; ++i) domains.push_back("domain" + std::to_string(i) + ".example");
    f.stack.search_domains = domains;
    const Reply offer = f.only(dhcpMessage(kGuestMac, {type(1), {55, {6, 119}}}));
    ASSERT_EQ(offer.codes(), (std::vector<uint8_t>{53, 54, 51, 6, 119}));
    EXPECT_EQ(offer.options[3].data.size(), 63u * 4);
    const Bytes& search = offer.options[4].data;
    EXPECT_LE(search.size(), 255u);
    EXPECT_EQ(search, UserNetProxy::encode_domain_search(domains, 255));
}

TEST(UserNetDomainSearch, CompressionAndSkippedDomains) {
    using UserNetProxy::encode_domain_search;
    // A repeated domain shrinks to a bare pointer, 0xC0 0. Empty labels are dropped, so ".."
    // leaves just the closing zero and "a..b." is encoded like "a.b".
    const struct {
        std::vector<std::string> domains;
        Bytes data;
    } cases[] = {
        {{"aa.bb", "cc.bb"}, {2, 'a', 'a', 2, 'b', 'b', 0, 2, 'c', 'c', 0xC0, 3}},
        {{std::string(64, 'x')}, {}},
        {{std::string(63, 'x')},
         [] {
             Bytes b{63};
             b.insert(b.end(), 63, 'x');
             b.push_back(0);
             return b;
         }()},
        {{"aa.bb", "aa.bb"}, {2, 'a', 'a', 2, 'b', 'b', 0, 0xC0, 0}},
        {{"..", "a..b."}, {0, 1, 'a', 1, 'b', 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(encode_domain_search(c.domains, 255), c.data);
    // Whole domains only: the second does not fit in 10 bytes.
    EXPECT_EQ(encode_domain_search({"aa.bb", "cc.dd"}, 10), (Bytes{2, 'a', 'a', 2, 'b', 'b', 0}));
}

}  // namespace
}  // namespace usernet_test
