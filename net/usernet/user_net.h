// The host bridge's user-mode networking back-end: a small IPv4 network in
// the process. Guest frames wait in an inbound ring until the back-end
// thread feeds them to the stack; the stack answers ARP, ICMP and DHCP
// itself and carries the guest's TCP and UDP over host sockets of its world, whose
// frames for the guest leave through the base's outbound ring.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/bridge/frame_ring.h"
#include "net/bridge/vep_backend.h"

class UserNetWorld;
namespace UserNetProxy {
struct protocol_stack;
}

class UserNet : public VEPBackend {
public:
    // The longest guest frame taken.
    static constexpr uint32_t kMaxFrameBytes = 65568;
    static constexpr uint8_t kWakeByte = 0x21;
    // Offload bit 4 is never taken; bit 3 keeps UDP from fragmenting.
    static constexpr uint32_t kIgnoredOffload = 1u << 4;
    static constexpr uint32_t kUdpNoFragmentation = 1u << 3;

    UserNet(loom::SimulationEngine* context, HostBridgeComponent& owner, const std::string& subnet,
            const std::string& ports, const std::string& options, VirtualEthernet& port,
            uint32_t offloadFlags);
    ~UserNet() override;

    bool transmit(const uint8_t* data, uint32_t length, uint32_t* written) override;
    // One poll cycle of the world, then every queued guest frame into the
    // stack.
    void process() override;
    // A new world and stack; the inbound ring emptied.
    void prepare() override;
    void wakeup() override;
    // Parses the options text and makes the wake pipe.
    bool open() override;
    std::string actualPorts() const override { return actualPorts_; }

    // The resolver configuration read at `prepare`; the host's own unless a
    // test names another file.
    void setResolverFile(const std::string& path) { resolverFile_ = path; }
    const std::vector<std::string>& optionList() const { return options_; }
    const FrameRing& inboundRing() const { return inbound_; }
    // Between `prepare` and the next one; for tests, with the worker stopped.
    UserNetProxy::protocol_stack* stack() const { return stack_.get(); }

private:
    void setupNetwork();
    static void feedStack(void* backend, uint8_t* data, uint32_t length);

    FrameRing inbound_;
    std::unique_ptr<UserNetWorld> world_;
    std::unique_ptr<UserNetProxy::protocol_stack> stack_;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::string subnet_;
    std::string ports_;
    std::string actualPorts_;
    std::vector<std::string> options_;
    std::string resolverFile_;
};
