/*
 * Asks the kernel for the interface list, then for the flags and hardware address of its entries.
 * One datagram socket serves the list and the flags, while hardwareAddress opens another for its
 * query; they carry no traffic and only give the ioctls a descriptor.
 */
#include "net/pktif/host_mac_addresses.h"

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "net/pktif/pkt_interface.h"

namespace {

// Room for 20 interface records of 40 bytes.
constexpr int kConfigurationBytes = 800;

class Socket {
public:
    Socket() : fd_(socket(AF_INET, SOCK_DGRAM, 0)) {}
    // Releases the descriptor on the early returns too.
    ~Socket() {
        if (fd_ >= 0) close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// The hardware address of the interface that `entry` names.
bool hardwareAddress(const ifreq& entry, uint8_t* out) {
    Socket query;
    ifreq request{};
    std::memcpy(request.ifr_name, entry.ifr_name, sizeof request.ifr_name);
    if (query.fd() < 0 || ioctl(query.fd(), SIOCGIFHWADDR, &request) != 0) return false;
    std::memcpy(out, request.ifr_hwaddr.sa_data, 6);
    return true;
}

}  // namespace

bool getHostMACAddresses(MacAddressBytes* addresses, uint32_t count) {
    MsgInterface messages;
    Socket list;
    if (list.fd() < 0) {
        messages.Message(0, "getHostMACAddresses(): socket() failed.");
        return false;
    }
    alignas(ifreq) char buffer[kConfigurationBytes];
    ifconf configuration{};
    configuration.ifc_len = sizeof buffer;
    configuration.ifc_buf = buffer;
    if (ioctl(list.fd(), SIOCGIFCONF, &configuration) != 0) {
        messages.Message(0, "getHostMACAddresses(): ioctl(SIOCGIFCONF) failed.");
        return false;
    }
    if (count == 0) return false;
    uint32_t filled = 0;
    // The kernel sets ifc_len to the bytes it wrote: 120 bytes of 40-byte records make 3.
    // Interfaces beyond the buffer's room are not seen.
    const int records = configuration.ifc_len / static_cast<int>(sizeof(ifreq));
    for (int i = 0; i < records && filled < count; ++i) {
        // A copy, because the ioctl overwrites the part of the record that held the address.
        ifreq flags = configuration.ifc_req[i];
        if (ioctl(list.fd(), SIOCGIFFLAGS, &flags) != 0) {
            messages.Message(0, "getHostMACAddresses(): ioctl(IOCGIFFLAGS) failed.");
            return false;
        }
        if ((flags.ifr_flags & IFF_LOOPBACK) != 0) continue;
        // The index moves only on success, so an interface whose query fails leaves its entry to
        // the next one and the filled entries stay contiguous.
        if (hardwareAddress(configuration.ifc_req[i], addresses[filled])) ++filled;
    }
    return filled > 0;
}
