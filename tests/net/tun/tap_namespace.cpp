/*
 * Runs a test scenario in a forked child that has its own network and mount namespaces, and turns
 * the text the child sends back through a pipe into passed, skipped or failed. Empty text is a
 * pass, text with the skip mark in front is a skip, and other text is the failure message. The
 * remaining helpers configure interfaces through shell commands and /proc, query them through
 * sysfs and ethtool, and exchange raw frames. They act on the namespace of the process that calls
 * them, so a scenario calls them from inside the child.
 */
#include "tests/net/tun/tap_namespace.h"
#include "tests/support/process_clock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/ethtool.h>
#include <linux/if_packet.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace tap_test {
namespace {

constexpr const char* kSkipMark = "skip: ";

std::optional<bool> ethtoolValue(const std::string& name, uint32_t command) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ethtool_value value{};
    value.cmd = command;
    ifreq request{};
    // The request is zeroed and at most IFNAMSIZ - 1 characters are copied, so the name stays
    // terminated.
    std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
    request.ifr_data = reinterpret_cast<char*>(&value);
    const bool ok = fd >= 0 && ioctl(fd, SIOCETHTOOL, &request) == 0;
    if (fd >= 0) close(fd);
    if (!ok) return std::nullopt;
    return value.data != 0;
}

std::string enterNamespace() {
    if (access("/dev/net/tun", R_OK | W_OK) != 0) return skip("no /dev/net/tun");
    if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) return skip("no rights to make a network namespace");
    // Mounts are made private first, so that the new sysfs does not propagate out of this
    // namespace. It is mounted after the unshare because a sysfs mount shows the interfaces of the
    // network namespace it was made in, and tunFlags reads from there.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("sysfs", "/sys", "sysfs", 0, nullptr) != 0)
        return skip("no rights to mount sysfs");
    if (!bringUp("lo")) return "cannot bring up lo";
    return "";
}

}  // namespace

std::string skip(const std::string& why) {
    return kSkipMark + why;
}

ChildOutcome runInFreshNamespace(const std::function<std::string()>& scenario) {
    int channel[2];
    if (pipe2(channel, O_CLOEXEC) != 0) return {ChildOutcome::kFailed, "pipe"};
    const pid_t child = fork();
    if (child < 0) return {ChildOutcome::kFailed, "fork"};
    if (child == 0) {
        close(channel[0]);
        std::string text = enterNamespace();
        if (text.empty()) text = scenario();
        (void)write(channel[1], text.data(), text.size());
        // _exit skips the exit handlers and stdio buffers inherited from the test process, which
        // would otherwise run or be flushed twice.
        _exit(0);
    }
    // The parent has to close its own write end, or the read loop would never see the end of the
    // stream. Reading comes before waitpid so that a child with more text than the pipe holds
    // cannot block forever.
    close(channel[1]);
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {ChildOutcome::kFailed, "the child died: " + text};
    if (text.empty()) return {ChildOutcome::kPassed, ""};
    if (text.rfind(kSkipMark, 0) == 0) return {ChildOutcome::kSkipped, text.substr(std::strlen(kSkipMark))};
    return {ChildOutcome::kFailed, text};
}

bool shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

bool bringUp(const std::string& name, const std::string& address) {
    // Done before the link goes up, so that the kernel's own IPv6 traffic does not mix with the
    // test frames.
    std::ofstream("/proc/sys/net/ipv6/conf/" + name + "/disable_ipv6") << "1";
    if (!address.empty() && !shell("ip addr add " + address + "/24 dev " + name)) return false;
    return shell("ip link set " + name + " up");
}

std::string tunFlags(const std::string& name) {
    std::string flags;
    std::ifstream("/sys/class/net/" + name + "/tun_flags") >> flags;
    return flags;
}

std::optional<bool> transmitChecksumOn(const std::string& name) {
    return ethtoolValue(name, ETHTOOL_GTXCSUM);
}

std::optional<bool> segmentationOn(const std::string& name) {
    return ethtoolValue(name, ETHTOOL_GTSO);
}

PacketSocket::PacketSocket(const std::string& interface) {
    fd_ = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
    sockaddr_ll address{};
    address.sll_family = AF_PACKET;
    address.sll_protocol = htons(ETH_P_ALL);
    address.sll_ifindex = static_cast<int>(if_nametoindex(interface.c_str()));
    if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd_);
        // With -1 the destructor does not close the descriptor a second time.
        fd_ = -1;
    }
}

PacketSocket::~PacketSocket() {
    if (fd_ >= 0) close(fd_);
}

bool PacketSocket::send(const Bytes& frame) {
    return ::send(fd_, frame.data(), frame.size(), 0) == static_cast<ssize_t>(frame.size());
}

std::optional<Bytes> PacketSocket::receive(uint16_t etherType, int milliseconds) {
    Bytes frame(65536);
    for (;;) {
        if (!zrk_test::readableWithin(fd_, std::chrono::milliseconds(milliseconds))) return std::nullopt;
        const ssize_t got = recv(fd_, frame.data(), frame.size(), 0);
        // 14 bytes is a full Ethernet header, so bytes 12 and 13 exist before they are compared.
        // Frames of another type are skipped, and each further wait gets the full time again.
        if (got >= 14 && (frame[12] << 8 | frame[13]) == etherType) {
            frame.resize(static_cast<std::size_t>(got));
            return frame;
        }
    }
}

Bytes testFrame(const uint8_t* destination, const uint8_t* source, uint16_t etherType, uint32_t length,
                uint8_t seed) {
    // The length must be at least 14, since the header is written without a check. The payload
    // depends on position: with seed 3, byte 14 is 17, and values wrap at 256.
    Bytes frame(length);
    std::memcpy(frame.data(), destination, 6);
    std::memcpy(frame.data() + 6, source, 6);
    frame[12] = static_cast<uint8_t>(etherType >> 8);
    frame[13] = static_cast<uint8_t>(etherType);
    for (uint32_t i = 14; i < length; ++i) frame[i] = static_cast<uint8_t>(seed + i);
    return frame;
}

}  // namespace tap_test
