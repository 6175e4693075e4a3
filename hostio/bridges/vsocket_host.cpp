/*
 * Runs the guest's socket operations on non-blocking host sockets held in a fixed table. socket
 * and accept enter descriptors through keep; the other operations look up a handle, call the host
 * and answer with its result or a translated errno, and close frees the slot. A slot of -1 is
 * free, and a handle without a descriptor answers -3. bind and listen also consult externalBind_
 * to decide which local address a guest may take.
 */
#include "hostio/bridges/vsocket_host.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "hostio/bridges/vsocket_address.h"
#include "hostio/bridges/vsocket_codes.h"

namespace KPX {

namespace {

constexpr uint32_t kKeepAliveOption = 4;
constexpr uint32_t kSocketTypeOption = 5;

// A host call that returns -1 with errno on failure.
int32_t translated(long result) {
    // errno is read here, so no other library call may come between the failing host call and this
    // one.
    return result == -1 ? translateHostError(errno) : static_cast<int32_t>(result);
}

// 0 when the descriptor is ready for `events` or the poll fails, else `notReady`.
int32_t readiness(int descriptor, short events, int32_t notReady) {
    pollfd entry{descriptor, events, 0};
    // The timeout of 0 makes poll return at once. Hang-ups and errors are reported even when not
    // asked for, so they count as ready and the next transfer reveals them.
    return ::poll(&entry, 1, 0) == 0 ? notReady : 0;
}

int optionName(uint32_t option) {
    if (option == kKeepAliveOption) return SO_KEEPALIVE;
    if (option == kSocketTypeOption) return SO_TYPE;
    return -1;
}

}  // namespace

VSocketHost& VSocketHost::shared() {
    static VSocketHost host;
    return host;
}

int32_t VSocketHost::init() {
    closeAll();
    return 0;
}

void VSocketHost::closeAll() {
    for (int& descriptor : slots_) {
        if (descriptor >= 0) ::close(descriptor);
        // Marking the slot free makes a repeated call harmless, as when the destructor runs after
        // the last bridge has detached.
        descriptor = -1;
    }
}

// Host calls run on the simulation thread, so a blocking recv or accept would stop the simulation.
// Accepted sockets need the flag set here too, since on Linux they do not inherit it from the
// listener.
int32_t VSocketHost::keep(int descriptor) {
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
    for (uint32_t slot = 0; slot < kSlots; ++slot) {
        if (slots_[slot] < 0) {
            slots_[slot] = descriptor;
            return static_cast<int32_t>(slot);
        }
    }
    // Not kept: closed rather than leaked.
    ::close(descriptor);
    return kSlots;
}

int32_t VSocketHost::socket(uint32_t family, uint32_t type, uint32_t protocol) {
    static constexpr int kFamilies[] = {AF_INET, AF_INET6};
    static constexpr int kProtocols[] = {0, IPPROTO_TCP, IPPROTO_UDP};
    // These ranges also keep the array indexes below in bounds: family 2 reads kFamilies[1],
    // AF_INET6.
    if (family < 1 || family > 2 || type < 1 || type > 2 || protocol > 2) return kVSocketInvalid;
    const int descriptor =
        ::socket(kFamilies[family - 1], static_cast<int>(type) | SOCK_CLOEXEC, kProtocols[protocol]);
    if (descriptor < 0) return translateHostError(errno);
    return keep(descriptor);
}

bool VSocketHost::addressed(uint32_t handle, const uint8_t* address, uint32_t length, uint16_t port,
                            int& descriptor, SocketAddress& target) const {
    descriptor = this->descriptor(handle);
    // Port 0 is refused, so bind cannot ask the host to pick a port. sendto does its own checks
    // and lets port 0 through.
    return descriptor >= 0 && address != nullptr && port != 0 &&
           buildSocketAddress(address, length, port, target);
}

int32_t VSocketHost::bind(uint32_t handle, const uint8_t* address, uint32_t length, uint16_t port) {
    int descriptor;
    SocketAddress local;
    if (!addressed(handle, address, length, port, descriptor, local)) return kVSocketInvalid;
    // confineToLoopback may rewrite `local`, so it has to run before the host's bind uses the
    // address.
    if (!externalBind_ && !confineToLoopback(local)) return kVSocketInvalid;
    return translated(::bind(descriptor, local.get(), local.length));
}

int32_t VSocketHost::listen(uint32_t handle, uint32_t backlog) {
    const int descriptor = this->descriptor(handle);
    if (descriptor < 0) return kVSocketInvalid;
    if (!externalBind_) {
        // A socket that was never bound would listen on every address.
        SocketAddress local;
        local.length = sizeof local.storage;
        // For an unbound internet socket the host reports the unspecified address, which is how
        // one is recognised here.
        if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&local.storage), &local.length) == 0 &&
            (local.family() == AF_INET || local.family() == AF_INET6) && isUnspecified(local)) {
            const SocketAddress loopback = loopbackAddress(local.family());
            if (::bind(descriptor, loopback.get(), loopback.length) != 0) return translateHostError(errno);
        }
    }
    return translated(::listen(descriptor, static_cast<int>(backlog)));
}

int32_t VSocketHost::accept(uint32_t handle, AddressSink& peer) {
    const int descriptor = this->descriptor(handle);
    if (descriptor < 0) return kVSocketInvalid;
    sockaddr_storage address{};
    socklen_t addressLength = sizeof address;
    const int accepted =
        ::accept4(descriptor, reinterpret_cast<sockaddr*>(&address), &addressLength, SOCK_CLOEXEC);
    if (accepted < 0) return translateHostError(errno);
    // Delivered before a slot is sought: with a full table the sink still gets the peer, although
    // keep closes the connection and answers 64.
    deliverSocketAddress(address, peer);
    return keep(accepted);
}

int32_t VSocketHost::connect(uint32_t handle, const uint8_t* address, uint32_t length, uint16_t port) {
    int descriptor;
    SocketAddress remote;
    if (!addressed(handle, address, length, port, descriptor, remote)) return kVSocketInvalid;
    // externalBind_ plays no part here; it governs local addresses, not the remote ones a guest
    // connects to.
    return translated(::connect(descriptor, remote.get(), remote.length));
}

int32_t VSocketHost::recv(uint32_t handle, uint8_t* buffer, uint32_t length) {
    const int descriptor = this->descriptor(handle);
    if (descriptor < 0) return kVSocketInvalid;
    // Asking the host for 0 bytes would discard a waiting datagram, while the poll leaves it
    // queued.
    if (length == 0) return readiness(descriptor, POLLIN, kVSocketWouldBlock);
    // For a nonzero length, 0 means that a stream's peer has finished sending, or that an empty
    // datagram arrived.
    return translated(::recv(descriptor, buffer, length, 0));
}

int32_t VSocketHost::recvfrom(uint32_t handle, uint8_t* buffer, uint32_t length, AddressSink& sender) {
    const int descriptor = this->descriptor(handle);
    if (descriptor < 0) return kVSocketInvalid;
    if (length == 0) return readiness(descriptor, POLLIN, kVSocketWouldBlock);
    // Zeroed because the host may leave the sender unfilled for a connected stream socket; the
    // family then reads as 0 instead of an indeterminate value.
    sockaddr_storage address{};
    socklen_t addressLength = sizeof address;
    const long received =
        ::recvfrom(descriptor, buffer, length, 0, reinterpret_cast<sockaddr*>(&address), &addressLength);
    if (received < 0) return translateHostError(errno);
    deliverSocketAddress(address, sender);
    return static_cast<int32_t>(received);
}

int32_t VSocketHost::send(uint32_t handle, const uint8_t* data, uint32_t length) {
    const int descriptor = this->descriptor(handle);
    if (descriptor < 0) return kVSocketInvalid;
    // A length of 0 only polls, so an empty datagram is not sent.
    if (length == 0) return readiness(descriptor, POLLOUT, kVSocketOther);
    // Without MSG_NOSIGNAL, sending on a broken stream connection would raise SIGPIPE, which by
    // default ends the process. With it the call fails with EPIPE, which has no translation of its
    // own and answers -1.
    return translated(::send(descriptor, data, length, MSG_NOSIGNAL));
}

int32_t VSocketHost::sendto(uint32_t handle, const uint8_t* data, uint32_t length, const uint8_t* address,
                            uint32_t addressLength, uint16_t port) {
    const int descriptor = this->descriptor(handle);
    if (descriptor < 0) return kVSocketInvalid;
    if (length == 0) return readiness(descriptor, POLLOUT, kVSocketOther);
    // Without an address the data goes to the connected peer.
    if (address == nullptr) return translated(::sendto(descriptor, data, length, MSG_NOSIGNAL, nullptr, 0));
    SocketAddress remote;
    if (!buildSocketAddress(address, addressLength, port, remote)) return kVSocketInvalid;
    return translated(::sendto(descriptor, data, length, MSG_NOSIGNAL, remote.get(), remote.length));
}

int32_t VSocketHost::addressOf(NameCall call, uint32_t handle, AddressSink& sink) {
    const int descriptor = this->descriptor(handle);
    if (descriptor < 0) return kVSocketInvalid;
    sockaddr_storage found{};
    socklen_t foundLength = sizeof found;
    // `call` is the host's getsockname or getpeername; both share this signature, so the checks
    // and the delivery exist once.
    if (call(descriptor, reinterpret_cast<sockaddr*>(&found), &foundLength) != 0)
        return translateHostError(errno);
    if (found.ss_family != AF_INET && found.ss_family != AF_INET6) return kVSocketInvalid;
    deliverSocketAddress(found, sink);
    return sink.port != nullptr || sink.delivered ? 0 : kVSocketInvalid;
}

int32_t VSocketHost::getsockname(uint32_t handle, AddressSink& local) {
    return addressOf(::getsockname, handle, local);
}

int32_t VSocketHost::getpeername(uint32_t handle, AddressSink& peer) {
    return addressOf(::getpeername, handle, peer);
}

int32_t VSocketHost::getsockopt(uint32_t handle, uint32_t option, uint8_t* value, uint32_t* length) {
    const int descriptor = this->descriptor(handle);
    const int name = optionName(option);
    if (descriptor < 0 || name < 0 || length == nullptr) return kVSocketInvalid;
    // The length goes in as the capacity and comes out as the size written: both options are ints
    // on Linux, so 256 comes back as 4.
    socklen_t valueLength = *length;
    const int result = ::getsockopt(descriptor, SOL_SOCKET, name, value, &valueLength);
    *length = valueLength;
    return translated(result);
}

int32_t VSocketHost::setsockopt(uint32_t handle, uint32_t option, const uint8_t* value, uint32_t length) {
    const int descriptor = this->descriptor(handle);
    // The socket type is fixed at creation, so option 5 is refused here although getsockopt takes
    // it.
    if (descriptor < 0 || option != kKeepAliveOption) return kVSocketInvalid;
    return translated(::setsockopt(descriptor, SOL_SOCKET, SO_KEEPALIVE, value, length));
}

int32_t VSocketHost::close(uint32_t handle) {
    const int descriptor = this->descriptor(handle);
    if (descriptor < 0) return kVSocketInvalid;
    if (::close(descriptor) != 0) return translateHostError(errno);
    // The index is in range, because descriptor() gives -1 for handles of 64 and above.
    slots_[handle] = -1;
    return 0;
}

}  // namespace KPX
