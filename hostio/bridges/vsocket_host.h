// The host side of the socket bridge: a table of up to 64 host socket
// descriptors addressed by small handles, one operation per guest request
// that calls the host's socket interface and answers with the bridge's
// result codes, and the host-name lookup. It knows nothing of guest memory:
// the bridge hands it host buffers and variables. Used on the simulation
// thread only (the lookup runs its resolver on a thread of its own).
#pragma once

#include <sys/socket.h>

#include <array>
#include <cstdint>

#include "hostio/bridges/vsocket_address.h"
#include "hostio/bridges/vsocket_lookup.h"

namespace KPX {

class VSocketHost {
public:
    static constexpr uint32_t kSlots = 64;

    explicit VSocketHost(HostResolver resolver = resolveWithGetaddrinfo) : lookup_(resolver) {
        slots_.fill(-1);
    }
    // Closes every descriptor of the table.
    ~VSocketHost() { closeAll(); }
    VSocketHost(const VSocketHost&) = delete;
    VSocketHost& operator=(const VSocketHost&) = delete;

    // The table and lookup that every bridge of the process shares.
    static VSocketHost& shared();

    // Empties the table, closing its descriptors; 0.
    int32_t init();
    void closeAll();
    // A bridge's construction empties the table; when the last bridge goes,
    // the table's descriptors are closed.
    void attachBridge() {
        ++bridges_;
        init();
    }
    void detachBridge() {
        if (bridges_ > 0 && --bridges_ == 0) closeAll();
    }

    // Whether guest sockets may bind to addresses other than loopback. While
    // not, a bind to the unspecified address binds loopback instead, any
    // other bind answers -3, and listen on an unbound socket first binds it
    // to loopback.
    void setExternalBind(bool allowed) { externalBind_ = allowed; }

    int32_t socket(uint32_t family, uint32_t type, uint32_t protocol);
    int32_t bind(uint32_t handle, const uint8_t* address, uint32_t length, uint16_t port);
    int32_t listen(uint32_t handle, uint32_t backlog);
    int32_t accept(uint32_t handle, AddressSink& peer);
    int32_t connect(uint32_t handle, const uint8_t* address, uint32_t length, uint16_t port);
    // Length 0 polls: -6 when nothing can be read, else 0.
    int32_t recv(uint32_t handle, uint8_t* buffer, uint32_t length);
    int32_t recvfrom(uint32_t handle, uint8_t* buffer, uint32_t length, AddressSink& sender);
    // Length 0 polls: -1 when the socket cannot be written, else 0.
    int32_t send(uint32_t handle, const uint8_t* data, uint32_t length);
    int32_t sendto(uint32_t handle, const uint8_t* data, uint32_t length, const uint8_t* address,
                   uint32_t addressLength, uint16_t port);
    // 0 when the port went to the sink, or the address bytes did; else -3.
    int32_t getsockname(uint32_t handle, AddressSink& local);
    int32_t getpeername(uint32_t handle, AddressSink& peer);
    // Options 4 (keep-alive) and 5 (socket type, get only).
    int32_t getsockopt(uint32_t handle, uint32_t option, uint8_t* value, uint32_t* length);
    int32_t setsockopt(uint32_t handle, uint32_t option, const uint8_t* value, uint32_t length);
    int32_t close(uint32_t handle);
    int32_t resolve(const char* name, uint32_t nameLength, uint32_t family, uint8_t* address,
                    uint32_t* capacity) {
        return lookup_.resolve(name, nameLength, family, address, capacity);
    }

    // The descriptor of a handle in use, or -1.
    int descriptor(uint32_t handle) const { return handle < kSlots ? slots_[handle] : -1; }

private:
    // Stores a new descriptor, made non-blocking, in the lowest free slot;
    // 64 (the descriptor closed) when the table is full.
    int32_t keep(int descriptor);
    // The descriptor of a handle in use and the socket address of an
    // address with a port other than 0; false when either is missing.
    bool addressed(uint32_t handle, const uint8_t* address, uint32_t length, uint16_t port, int& descriptor,
                   SocketAddress& target) const;
    using NameCall = int (*)(int, sockaddr*, socklen_t*) noexcept;
    int32_t addressOf(NameCall call, uint32_t handle, AddressSink& sink);

    std::array<int, kSlots> slots_;
    bool externalBind_ = false;
    uint32_t bridges_ = 0;
    VSocketLookup lookup_;
};

}  // namespace KPX
