/*
 * Carries Ethernet frames between a guest and a host network interface. open() picks the device,
 * trying MacVTap before plain TAP, and settles what the data path depends on: the descriptor, the
 * header size in front of each frame and the offloads the kernel accepts. Then transmit() writes
 * guest frames and process() reads host frames through that one descriptor, so it must be open
 * before either runs.
 */
#include "net/tun/vep_tun.h"

#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "net/tun/virtio_net_header.h"
#include "runtime/text/shown_text.h"

namespace {

constexpr int32_t kError = -1;
constexpr int32_t kWarning = 0;
constexpr int32_t kInfo = 1;

constexpr uint32_t kSegmentationFlags = TUN_F_TSO4 | TUN_F_TSO6 | TUN_F_TSO_ECN;
constexpr int kRequestedHeaderBytes = 12;
// Room for any header size a device reports.
constexpr uint32_t kMaxHeaderBytes = 64;

ifreq requestFor(const std::string& name) {
    ifreq request{};
    // At most 15 bytes go into the zeroed 16-byte field, so the name ends in a zero byte.
    std::memcpy(request.ifr_name, name.data(), std::min(name.size(), std::size_t{IFNAMSIZ - 1}));
    return request;
}

bool isUsableAddress(const uint8_t* address) {
    const bool zero = std::all_of(address, address + 6, [](uint8_t b) { return b == 0; });
    const bool ones = std::all_of(address, address + 6, [](uint8_t b) { return b == 0xFF; });
    return !zero && !ones;
}

}  // namespace

VEPTun::VEPTun(loom::SimulationEngine* context, HostBridgeComponent& owner, const std::string& interfaceName,
               VirtualEthernet& port, uint32_t offloadFlags)
    : VEPBackend(context, owner, port, offloadFlags), interfaceName_(interfaceName) {}

VEPTun::~VEPTun() {
    // process() uses fd_ and buffer_, so it is stopped before the descriptor closes and the
    // members are destroyed.
    stopProcess();
    closeDevice();
}

void VEPTun::closeDevice() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

void VEPTun::report(int32_t severity, const char* text) {
    messagePrefix(severity) << text << glr::escaped(interfaceName_) << "'" << std::flush;
}

bool VEPTun::open() {
    interfaceName_ = interfaceName_.substr(0, kMaxNameLength);
    const bool tried = setupMacVTap();
    // The interface has a tap device that could not be used. TAP is tried only when setupMacVTap()
    // returned false.
    if (tried && fd_ < 0) return false;
    if (!tried) {
        fd_ = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
        if (fd_ < 0) {
            report(kError, "Failed to open TAP '");
            return false;
        }
    }
    const bool withHeader = (offloadFlags_ & kHeaderOffloads) != 0;
    ifreq request = requestFor(interfaceName_);
    // IFF_NO_PI keeps the kernel from putting four bytes of packet information before each frame,
    // which would shift the offsets used in transmit() and process().
    request.ifr_flags = static_cast<short>(IFF_TAP | IFF_NO_PI | (withHeader ? IFF_VNET_HDR : 0));
    if (ioctl(fd_, TUNSETIFF, &request) != 0) {
        closeDevice();
        report(kError, "Failed to setup TAP '");
        return false;
    }
    if (withHeader) {
        int size = kRequestedHeaderBytes;
        if (ioctl(fd_, TUNSETVNETHDRSZ, &size) != 0)
            report(kWarning, "Failed to configure vnet_hdr on TAP '");
        // Whatever size the device kept is the one every frame carries; the
        // kernel takes no size below the header's own fields.
        frameHeaderBytes_ = static_cast<uint32_t>(
            std::clamp<uint64_t>(tapHeaderSize(), vnet::Header::kBytes, kMaxHeaderBytes));
    }
    if (!applyOffload()) {
        closeDevice();
        return false;
    }
    // With a 12-byte header this makes 65580 bytes, so header and longest frame fit into one read.
    buffer_.resize(frameHeaderBytes_ + kMaxFrameBytes);
    return true;
}

bool VEPTun::setupMacVTap() {
    std::memset(macAddress_, 0, sizeof macAddress_);
    const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0) return false;
    ifreq request = requestFor(interfaceName_);
    // An unknown name is no error here: TUNSETIFF in open() can still create a TAP interface with
    // it.
    if (ioctl(sock, SIOCGIFINDEX, &request) != 0) {
        close(sock);
        return false;
    }
    char device[32];
    std::snprintf(device, sizeof device, "/dev/tap%d", request.ifr_ifindex);
    fd_ = ::open(device, O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
        // errno is saved before close() can change it. ENOENT means the interface has no tap
        // device, so the caller goes on with TAP; other errors count as a failed MacVTap.
        const bool missing = errno == ENOENT;
        close(sock);
        if (missing) return false;
        report(kError, "Failed to setup MacVTap '");
        return true;
    }
    request = requestFor(interfaceName_);
    const bool gotAddress = ioctl(sock, SIOCGIFHWADDR, &request) == 0;
    close(sock);
    if (gotAddress) std::memcpy(macAddress_, request.ifr_hwaddr.sa_data, sizeof macAddress_);
    if (!gotAddress || !isUsableAddress(macAddress_)) {
        // Returning true with fd_ closed tells open() to give up.
        closeDevice();
        report(kError, "Failed to setup MacVTap '");
    }
    return true;
}

bool VEPTun::applyOffload() {
    // The kernel accepts segmentation flags only together with TUN_F_CSUM. The bits 4 and 8 tested
    // below lie within kHeaderOffloads (0x1f), so value already holds it when they are tried.
    unsigned int value = (offloadFlags_ & kHeaderOffloads) != 0 ? TUN_F_CSUM : 0;
    if (ioctl(fd_, TUNSETOFFLOAD, value) != 0) {
        report(kError, "Failed to reset offload on TAP '");
        return false;
    }
    if ((offloadFlags_ & kSegmentationOffload) != 0) {
        // Each call replaces the whole set, so value collects what was accepted. A refused offload
        // is cleared from offloadFlags_ and does not fail the method.
        if (ioctl(fd_, TUNSETOFFLOAD, value | kSegmentationFlags) == 0) {
            value |= kSegmentationFlags;
        } else {
            offloadFlags_ &= ~kSegmentationOffload;
        }
    }
    if ((offloadFlags_ & kFragmentationOffload) != 0 && ioctl(fd_, TUNSETOFFLOAD, value | TUN_F_UFO) != 0)
        offloadFlags_ &= ~kFragmentationOffload;
    return true;
}

bool VEPTun::setOffload(uint32_t flags) {
    offloadFlags_ = flags;
    report(kInfo, "Reconfigure TAP '");
    return applyOffload();
}

uint64_t VEPTun::tapHeaderSize() {
    ifreq request{};
    if (ioctl(fd_, TUNGETIFF, &request) != 0) {
        report(kError, "Failed to get interface of TAP '");
        return 0;
    }
    if ((request.ifr_flags & IFF_VNET_HDR) == 0) return 0;
    int size = 0;
    if (ioctl(fd_, TUNGETVNETHDRSZ, &size) != 0) {
        report(kError, "Failed to get vnet hdr size of TAP '");
        return 0;
    }
    return static_cast<uint64_t>(size);
}

uint64_t VEPTun::tapMacAddress() {
    uint64_t address = 0;
    // The first byte lands in the lowest bits: bytes 1, 2, 3, 4, 5, 6 give 0x060504030201.
    for (std::size_t i = 0; i < sizeof macAddress_; ++i) address |= uint64_t{macAddress_[i]} << 8 * i;
    return address;
}

bool VEPTun::transmit(const uint8_t* data, uint32_t length, uint32_t* written) {
    // Guest frames carry complete checksums: the header asks for nothing.
    uint8_t header[kMaxHeaderBytes] = {};
    const iovec parts[] = {{header, frameHeaderBytes_}, {const_cast<uint8_t*>(data), length}};
    ssize_t result;
    do {
        result = writev(fd_, parts, 2);
    } while (result < 0 && errno == EINTR);
    if (result < 0) return false;
    // writev counts the header too: 1526 bytes written with a 12-byte header are reported as 1514.
    if (written != nullptr)
        *written = static_cast<uint32_t>(std::max<ssize_t>(result - ssize_t{frameHeaderBytes_}, 0));
    return true;
}

uint32_t VEPTun::readFrame() {
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, kPollMilliseconds) <= 0 || (ready.revents & POLLIN) == 0) return 0;
    ssize_t result;
    do {
        result = read(fd_, buffer_.data(), buffer_.size());
    } while (result < 0 && errno == EINTR);
    return result > 0 ? static_cast<uint32_t>(result) : 0;
}

void VEPTun::process() {
    const uint32_t count = readFrame();
    if (count <= frameHeaderBytes_) return;
    uint8_t* frame = buffer_.data() + frameHeaderBytes_;
    const uint32_t length = count - frameHeaderBytes_;
    // Without a header the buffer starts with the frame itself, which must not be parsed as one.
    // The checksum is completed before putFrame() passes the frame on.
    if (frameHeaderBytes_ >= vnet::Header::kBytes)
        vnet::completeChecksum(vnet::parse(buffer_.data()), frame, length);
    putFrame(frame, length);
}
