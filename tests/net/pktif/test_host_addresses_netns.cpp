// The host address query and the controller's default address in a fresh
// network namespace that a child process makes: with only loopback, then
// with a TAP interface of a chosen hardware address. Skipped where the
// process may not make network namespaces or TAP interfaces.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "net/pktif/host_mac_addresses.h"
#include "net/smsc/mac_address.h"

namespace {

// Exit codes of the child.
constexpr int kPassed = 0;
constexpr int kFailed = 1;
constexpr int kNotPermitted = 2;

constexpr uint8_t kTapAddress[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};

bool control(int socketFd, unsigned long request, ifreq& r) {
    return ioctl(socketFd, request, &r) == 0;
}

// Brings `name` up, first giving it `address` (IPv4) and `hardware` (6
// bytes) where they are given.
bool configure(const char* name, const char* address, const uint8_t* hardware) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq r{};
    std::strncpy(r.ifr_name, name, IFNAMSIZ - 1);
    bool ok = fd >= 0;
    if (ok && hardware != nullptr) {
        r.ifr_hwaddr.sa_family = 1;  // ARPHRD_ETHER
        std::memcpy(r.ifr_hwaddr.sa_data, hardware, 6);
        ok = control(fd, SIOCSIFHWADDR, r);
    }
    if (ok && address != nullptr) {
        auto* in = reinterpret_cast<sockaddr_in*>(&r.ifr_addr);
        in->sin_family = AF_INET;
        inet_pton(AF_INET, address, &in->sin_addr);
        ok = control(fd, SIOCSIFADDR, r);
    }
    if (ok) ok = control(fd, SIOCGIFFLAGS, r);
    r.ifr_flags = static_cast<short>(r.ifr_flags | IFF_UP);
    if (ok) ok = control(fd, SIOCSIFFLAGS, r);
    if (fd >= 0) close(fd);
    return ok;
}

// A TAP interface that lives as long as the returned descriptor.
int createTap(const char* name) {
    const int fd = open("/dev/net/tun", O_RDWR);
    if (fd < 0) return -1;
    ifreq r{};
    r.ifr_flags = IFF_TAP | IFF_NO_PI;
    std::strncpy(r.ifr_name, name, IFNAMSIZ - 1);
    if (ioctl(fd, TUNSETIFF, &r) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int childScenario() {
    if (unshare(CLONE_NEWNET) != 0) return kNotPermitted;
    if (!configure("lo", nullptr, nullptr)) return kFailed;
    MacAddressBytes found[2];
    if (getHostMACAddresses(found, 2)) return kFailed;  // loopback only
    if (macAddressText(defaultMacAddress()) != "0a:5c:71:ef:00:02") return kFailed;

    const int tap = createTap("smsctest0");
    if (tap < 0) return kNotPermitted;
    if (!configure("smsctest0", "192.0.2.1", kTapAddress)) return kFailed;
    if (!getHostMACAddresses(found, 2) || std::memcmp(found[0], kTapAddress, 6) != 0) return kFailed;
    const bool defaultFromTap = macAddressText(defaultMacAddress()) == "0a:5c:71:ef:44:55";
    close(tap);
    return defaultFromTap ? kPassed : kFailed;
}

TEST(HostAddressesInANetworkNamespace, LoopbackOnlyThenATapInterface) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(childScenario());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNotPermitted)
        GTEST_SKIP() << "needs CAP_NET_ADMIN and CAP_SYS_ADMIN for a network namespace and a TAP interface";
    EXPECT_EQ(WEXITSTATUS(status), kPassed);
}

}  // namespace
