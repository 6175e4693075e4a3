// The socket bridge's host-name lookup: one lookup at a time runs the
// resolver on a thread of its own, so that the simulation never waits for
// it; the guest repeats its request until the answer is collected.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace KPX {

// Resolves `name` for `family` (AF_INET or AF_INET6): a getaddrinfo status,
// and on 0 the family and address bytes of the first answer.
using HostResolver = int (*)(const char* name, int family, int* answerFamily, uint8_t (&address)[16]);

// The resolver through getaddrinfo.
int resolveWithGetaddrinfo(const char* name, int family, int* answerFamily, uint8_t (&address)[16]);

class VSocketLookup {
public:
    static constexpr int32_t kPending = 11;
    static constexpr uint32_t kMaxNameLength = 255;

    explicit VSocketLookup(HostResolver resolver = resolveWithGetaddrinfo) : resolver_(resolver) {}
    // Waits for a running lookup.
    ~VSocketLookup();
    VSocketLookup(const VSocketLookup&) = delete;
    VSocketLookup& operator=(const VSocketLookup&) = delete;

    // One guest request: collects a finished lookup (its answer into
    // `address` when the capacity holds it, else -5 and the answer is
    // dropped), answers -6 while one runs, or starts one for `name` (at most
    // `nameLength` bytes, cut at the first zero byte) and answers -6.
    int32_t resolve(const char* name, uint32_t nameLength, uint32_t family, uint8_t* address,
                    uint32_t* capacity);

private:
    void run();

    HostResolver resolver_;
    std::thread thread_;
    // Written last by the lookup thread, with release order; read with
    // acquire, so the answer is complete once the status is final.
    std::atomic<int32_t> status_{0};
    char name_[kMaxNameLength + 1] = {};
    int family_ = 0;
    uint8_t address_[16] = {};
};

}  // namespace KPX
