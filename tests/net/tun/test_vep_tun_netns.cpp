// The TAP and MacVTap back-end on real devices, each scenario in a child
// process inside a fresh network namespace: the flags and offloads of the
// opening, the name cut to 15 characters, frames both ways with and
// without the virtio-net header, a checksum the kernel leaves open, and a
// MacVTap device over a veth pair. Skipped without the rights.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>

#include "net/tun/vep_tun.h"
#include "tests/net/bridge/bridge_fixture.h"
#include "tests/net/tun/tap_namespace.h"

namespace tap_test {
namespace {

using bridge_test::BridgeUnderTest;

// Frames of the tests carry this type so that receive and pumpUntil can pass over whatever else
// the kernel sends on the interface.
constexpr uint16_t kTestType = 0x88B5;
constexpr uint8_t kBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr uint8_t kGuest[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x02};
constexpr uint8_t kHost[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};

// GTEST_SKIP returns from this helper only, not from the test that calls it, so the call has to be
// the last statement of a test.
void expectOutcome(const ChildOutcome& outcome) {
    if (outcome.kind == ChildOutcome::kSkipped) GTEST_SKIP() << outcome.text;
    EXPECT_EQ(outcome.kind, ChildOutcome::kPassed) << outcome.text;
}

// A bridge on `name` with `offload`, configured and initialised.
std::unique_ptr<BridgeUnderTest> openBridge(const std::string& name, uint32_t offload) {
    auto t = std::make_unique<BridgeUnderTest>(
        loom::Params{{"interfaceName", name}, {"offload", std::to_string(offload)}});
    t->messages.control.connector.configure({});
    t->messages.control.connector.init();
    return t;
}

// Runs the worker's passes on this thread until a frame of `etherType`
// reaches the controller's side.
std::optional<Bytes> pumpUntil(BridgeUnderTest& t, uint16_t etherType) {
    // The backend is dereferenced without a test, so the bridge must have opened its device before
    // this is called.
    auto& tun = static_cast<VEPTun&>(*t.bridge.backend());
    // The limit of 200 passes turns a frame that never comes into an empty result instead of a
    // hang. Callbacks are served after each pass, before the received frames are searched.
    for (int pass = 0; pass < 200; ++pass) {
        tun.process();
        t.scheduler.serveCallbacks();
        // The search starts at the oldest frame and nothing is removed, so a second call for the
        // same type on the same bridge would return the same frame again.
        for (const Bytes& frame : t.controller.received)
            if (frame.size() >= 14 && (frame[12] << 8 | frame[13]) == etherType) return frame;
    }
    return std::nullopt;
}

TEST(TapDevice, OffloadsDecideTheFlagsHeaderAndRequests) {
    expectOutcome(runInFreshNamespace([] {
        // Offload 0 is a plain TAP with no header. Offloads 1 and 4 both add 0x4000 to the flags,
        // the kernel's IFF_VNET_HDR, and 12 header bytes; they differ in that only 4 turns
        // segmentation on as well.
        struct Case {
            uint32_t offload;
            const char* flags;
            uint64_t headerSize;
            bool checksum;
            bool segmentation;
        } cases[] = {
            {0, "0x1002", 0, false, false}, {4, "0x5002", 12, true, true}, {1, "0x5002", 12, true, false}};
        for (const Case& c : cases) {
            const std::string which = "offload " + std::to_string(c.offload) + ": ";
            // The bridge lives for one pass of the loop, so each case opens the same name with its
            // own offload.
            auto t = openBridge("zrktap0", c.offload);
            if (t->bridge.backend() == nullptr) return which + "not opened";
            if (tunFlags("zrktap0") != c.flags) return which + "flags " + tunFlags("zrktap0");
            if (t->read(HostBridgeComponent::kTapHeaderSize) != c.headerSize) return which + "header size";
            if (t->read(HostBridgeComponent::kTapAddress) != 0) return which + "a TAP has no address";
            // The helper returns an optional, and an empty one differs from false too, so a
            // setting that cannot be read fails the case even where "off" is expected.
            if (transmitChecksumOn("zrktap0") != c.checksum) return which + "checksum offload";
            if (segmentationOn("zrktap0") != c.segmentation) return which + "segmentation offload";
            if (!t->messages.taken.empty()) return which + "message " + t->messages.taken[0].first;
        }
        return std::string();
    }));
}

TEST(TapDevice, ATwentyCharacterNameIsUsedAndReportedWithItsFirst15) {
    expectOutcome(runInFreshNamespace([] {
        // An interface name has room for 15 characters and a terminator, so "zrktap0123456789abcd"
        // becomes "zrktap012345678": the six letters and nine digits.
        auto t = openBridge("zrktap0123456789abcd", 0);
        if (if_nametoindex("zrktap012345678") == 0) return std::string("no interface of the first 15");
        // Changing the offload after the device is open is what draws the message. Comparing the
        // whole list demands exactly this one, so a message from the opening would fail the test
        // too.
        t->write(HostBridgeComponent::kOffload, 1);
        const std::pair<std::string, int> expected{"hostbridge: Reconfigure TAP 'zrktap012345678'", 1};
        if (t->messages.taken != std::vector<std::pair<std::string, int>>{expected})
            return "messages: " + (t->messages.taken.empty() ? std::string() : t->messages.taken[0].first);
        return std::string();
    }));
}

TEST(TapDevice, FramesCrossUnchangedBothWaysWithAndWithoutTheHeader) {
    expectOutcome(runInFreshNamespace([] {
        // The two values give header sizes of 0 and 12, so comparing whole frames shows that the
        // header is added and removed without touching the frame itself.
        for (uint32_t offload : {0u, 1u}) {
            const std::string which = "offload " + std::to_string(offload) + ": ";
            auto t = openBridge("zrktap0", offload);
            if (!bringUp("zrktap0")) return which + "cannot bring the interface up";
            // The socket is opened before anything is sent, since a packet socket sees only the
            // frames that pass after it is bound.
            PacketSocket wire("zrktap0");
            if (!wire.ok()) return which + "no packet socket";
            const Bytes out = testFrame(kBroadcast, kGuest, kTestType, 60, 1);
            t->controller.send(out);
            // An empty optional is unequal to any frame, so one comparison covers both a timeout
            // and a changed frame.
            if (wire.receive(kTestType) != out)
                return which + "the guest's frame arrived changed or not at all";
            // 1514 bytes are the 14 of the Ethernet header and a full 1500-byte payload, the
            // largest untagged frame at the usual MTU.
            const Bytes in = testFrame(kGuest, kHost, kTestType, 1514, 2);
            if (!wire.send(in)) return which + "cannot inject";
            if (pumpUntil(*t, kTestType) != in)
                return which + "the host's frame arrived changed or not at all";
        }
        return std::string();
    }));
}

// The sum over the UDP datagram of an IPv4 frame and its pseudo header:
// 0xFFFF when the checksum is right.
uint16_t udpChecksumSum(const Bytes& f) {
    const std::size_t ip = 14;
    // The low four bits count 32-bit words: 0x45 gives 5 * 4 = 20 bytes, which puts the UDP header
    // at 34.
    const std::size_t udp = ip + (f[ip] & 0x0F) * 4;
    const uint32_t length = f[udp + 4] << 8 | f[udp + 5];
    // Protocol 17 and the length belong to the pseudo header, as do the two addresses added next,
    // IP bytes 12 to 19. The length is therefore counted twice, here and in the UDP header.
    uint32_t sum = 17 + length;
    for (std::size_t i = ip + 12; i < ip + 20; i += 2) sum += f[i] << 8 | f[i + 1];
    // With an odd length the last byte is the high half of a word whose low half is zero. Bytes
    // after the datagram, such as Ethernet padding, stay out of the sum.
    for (std::size_t i = udp; i < udp + length; i += 2)
        sum += f[i] << 8 | (i + 1 < udp + length ? f[i + 1] : 0);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(sum);
}

TEST(TapDevice, AChecksumTheKernelLeavesOpenArrivesCompleted) {
    expectOutcome(runInFreshNamespace([] {
        // Offload 1 turns on transmit checksum offload, which lets the kernel hand over a UDP
        // datagram with its checksum unfinished.
        auto t = openBridge("zrktap0", 1);
        if (!bringUp("zrktap0", "192.0.2.1")) return std::string("cannot configure the interface");
        // Nothing on the guest's side answers ARP here, so without a fixed neighbour entry the
        // kernel would hold the datagram back.
        if (!shell("ip neigh add 192.0.2.2 lladdr 02:00:00:00:00:02 dev zrktap0"))
            return std::string("cannot add the neighbour");
        const int sock = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(9999);
        inet_pton(AF_INET, "192.0.2.2", &to.sin_addr);
        const char text[] = "a datagram of odd length";
        // sizeof counts the terminating zero, so 25 bytes are sent and the UDP length is 33, which
        // exercises the odd last byte.
        sendto(sock, text, sizeof text, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        close(sock);
        const std::optional<Bytes> frame = pumpUntil(*t, 0x0800);
        if (!frame) return std::string("no datagram arrived");
        // The frame must begin with the guest's address; a virtio-net header left in front would
        // shift it by 12 bytes.
        if (!std::equal(kGuest, kGuest + 6, frame->begin())) return std::string("the header was not removed");
        if ((*frame)[23] != 17) return std::string("not UDP");
        if (udpChecksumSum(*frame) != 0xFFFF) return std::string("the checksum is wrong");
        return std::string();
    }));
}

// "/dev/tap<index>" in a /dev of the namespace's own, made from sysfs.
std::string makeTapDevice(unsigned index) {
    const std::string name = "tap" + std::to_string(index);
    std::string numbers;
    // Sysfs gives the device numbers as "major:minor". A missing file leaves the string empty, and
    // the sscanf below then reports it.
    std::ifstream("/sys/class/net/zrkmvtap0/macvtap/" + name + "/dev") >> numbers;
    unsigned major = 0;
    unsigned minor = 0;
    if (std::sscanf(numbers.c_str(), "%u:%u", &major, &minor) != 2) return "no device numbers for " + name;
    // The mount covers the whole of /dev for the rest of the scenario, but only in the child's own
    // mount namespace, so the host's /dev keeps its content.
    if (mount("tmpfs", "/dev", "tmpfs", 0, nullptr) != 0) return "cannot mount /dev";
    if (mknod(("/dev/" + name).c_str(), S_IFCHR | 0600, makedev(major, minor)) != 0)
        return "cannot make /dev/" + name;
    return "";
}

TEST(TapDevice, AMacVTapInterfaceIsOpenedThroughItsCharacterDevice) {
    expectOutcome(runInFreshNamespace([] {
        // A veth pair acts as a cable: what the MacVTap device sends through zrkveth0 comes out at
        // zrkveth1, where the test listens.
        if (!shell("ip link add zrkveth0 type veth peer name zrkveth1")) return skip("no veth support");
        if (!shell("ip link add link zrkveth0 name zrkmvtap0 type macvtap mode bridge"))
            return skip("no MacVTap support");
        if (!shell("ip link set zrkmvtap0 address 02:12:34:56:78:9a") || !bringUp("zrkveth0") ||
            !bringUp("zrkveth1") || !bringUp("zrkmvtap0"))
            return std::string("cannot configure the interfaces");
        // The device node must exist before openBridge, and its name needs the index that the
        // kernel gave the interface.
        const std::string made = makeTapDevice(if_nametoindex("zrkmvtap0"));
        if (!made.empty()) return made;
        auto t = openBridge("zrkmvtap0", 0);
        if (t->bridge.backend() == nullptr) return std::string("not opened");
        // The first octet of the address is the lowest byte of the register: 02:12:34:56:78:9a
        // reads as 0x9a7856341202.
        if (t->read(HostBridgeComponent::kTapAddress) != 0x9a7856341202) return std::string("address");
        PacketSocket wire("zrkveth1");
        const Bytes out = testFrame(kBroadcast, kGuest, kTestType, 60, 3);
        t->controller.send(out);
        if (wire.receive(kTestType) != out) return std::string("the guest's frame did not reach the wire");
        return std::string();
    }));
}

}  // namespace
}  // namespace tap_test
