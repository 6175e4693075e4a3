// The host bridge's back-end on a host network interface: a MacVTap
// interface through its "/dev/tap<index>" device, otherwise a TAP interface
// through "/dev/net/tun". Guest frames are written to the device on the
// simulation thread; the worker reads host frames into the ring.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/bridge/vep_backend.h"

class VEPTun : public VEPBackend {
public:
    // The longest frame one read takes.
    static constexpr uint32_t kMaxFrameBytes = 65568;
    // Offload bits that open the device with a virtio-net header.
    static constexpr uint32_t kHeaderOffloads = 0x1f;
    static constexpr uint32_t kSegmentationOffload = 4;
    static constexpr uint32_t kFragmentationOffload = 8;
    // The longest interface name the kernel takes.
    static constexpr std::size_t kMaxNameLength = 15;
    // How long one pass waits for a frame.
    static constexpr int kPollMilliseconds = 10;

    VEPTun(loom::SimulationEngine* context, HostBridgeComponent& owner, const std::string& interfaceName,
           VirtualEthernet& port, uint32_t offloadFlags);
    ~VEPTun() override;

    // One write of the frame, behind a zeroed virtio-net header when the
    // device was opened with one; `written` gets the frame bytes written.
    bool transmit(const uint8_t* data, uint32_t length, uint32_t* written) override;
    // Waits up to kPollMilliseconds for one frame and stores it, without
    // its virtio-net header and with any checksum the device left open
    // completed; a frame the ring refuses is dropped.
    void process() override;
    bool open() override;
    bool setOffload(uint32_t flags) override;
    uint64_t tapHeaderSize() override;
    uint64_t tapMacAddress() override;

    const std::string& interfaceName() const { return interfaceName_; }
    // The virtio-net header size fixed at opening; 0 without one.
    uint32_t frameHeaderBytes() const { return frameHeaderBytes_; }

private:
    // Whether the name was tried as a MacVTap interface; `fd_` is open when
    // that worked.
    bool setupMacVTap();
    bool applyOffload();
    // Worker: the byte count of one read into `buffer_`, 0 when nothing came.
    uint32_t readFrame();
    void report(int32_t severity, const char* text);
    void closeDevice();

    std::string interfaceName_;
    int fd_ = -1;
    uint8_t macAddress_[6] = {};
    uint32_t frameHeaderBytes_ = 0;
    std::vector<uint8_t> buffer_;
};
