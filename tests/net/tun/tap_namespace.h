// What the TAP tests do inside a fresh network namespace, made by a child
// process so that nothing leaves it: entering it, configuring interfaces,
// and a packet socket bound to one interface to see and inject frames.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tap_test {

using Bytes = std::vector<uint8_t>;

// How a scenario in the child ended.
struct ChildOutcome {
    enum Kind { kPassed, kFailed, kSkipped } kind;
    std::string text;
};

// A scenario returns "" when it passed, else what failed; returning
// skip(...) marks a missing capability of the host.
std::string skip(const std::string& why);

// Runs `scenario` in a child process in a new network and mount namespace
// (with its own /sys); skipped without the rights or "/dev/net/tun".
ChildOutcome runInFreshNamespace(const std::function<std::string()>& scenario);

// Runs a shell command inside the namespace; true when it exits with 0.
bool shell(const std::string& command);
// Brings `name` up with IPv6 off, giving it `address` (with its /24) when not empty.
bool bringUp(const std::string& name, const std::string& address = "");
// TUN flags as the kernel shows them ("0x1002"), empty when not found.
std::string tunFlags(const std::string& name);
// Ethtool's transmit checksum and TCP segmentation settings.
std::optional<bool> transmitChecksumOn(const std::string& name);
std::optional<bool> segmentationOn(const std::string& name);

// A raw packet socket bound to one interface.
class PacketSocket {
public:
    explicit PacketSocket(const std::string& interface);
    ~PacketSocket();
    bool ok() const { return fd_ >= 0; }
    bool send(const Bytes& frame);
    // The next frame of `etherType` seen on the interface within
    // `milliseconds`; others are skipped.
    std::optional<Bytes> receive(uint16_t etherType, int milliseconds = 2000);

private:
    int fd_ = -1;
};

// A frame to `destination` from `source` with `etherType` and `length`
// bytes in all.
Bytes testFrame(const uint8_t* destination, const uint8_t* source, uint16_t etherType, uint32_t length,
                uint8_t seed);

}  // namespace tap_test
