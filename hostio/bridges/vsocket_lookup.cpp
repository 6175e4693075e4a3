/*
 * Resolves host names on a worker thread and hands the answer to a later request. A joinable
 * thread_ marks a lookup as outstanding: one resolve call fills name_ and family_ and starts run,
 * and a later one that finds status_ final joins the thread and collects. Until that join, name_,
 * family_ and address_ belong to the worker.
 */
#include "hostio/bridges/vsocket_lookup.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <system_error>

#include "hostio/bridges/vsocket_codes.h"

namespace KPX {

int resolveWithGetaddrinfo(const char* name, int family, int* answerFamily, uint8_t (&address)[16]) {
    addrinfo hints{};
    hints.ai_family = family;
    addrinfo* answers = nullptr;
    const int status = getaddrinfo(name, nullptr, &hints, &answers);
    if (status != 0) return status;
    *answerFamily = answers->ai_family;
    if (answers->ai_family == AF_INET)
        std::memcpy(address, &reinterpret_cast<const sockaddr_in*>(answers->ai_addr)->sin_addr, 4);
    else if (answers->ai_family == AF_INET6)
        std::memcpy(address, &reinterpret_cast<const sockaddr_in6*>(answers->ai_addr)->sin6_addr, 16);
    freeaddrinfo(answers);
    return 0;
}

VSocketLookup::~VSocketLookup() {
    // Destroying a joinable std::thread would terminate the process.
    if (thread_.joinable()) thread_.join();
}

void VSocketLookup::run() {
    int answerFamily = family_;
    uint8_t answer[16] = {};
    const int status = resolver_(name_, family_, &answerFamily, answer);
    if (status == 0) {
        family_ = answerFamily;
        std::memcpy(address_, answer, sizeof answer);
    }
    status_.store(status, std::memory_order_release);
}

int32_t VSocketLookup::resolve(const char* name, uint32_t nameLength, uint32_t family, uint8_t* address,
                               uint32_t* capacity) {
    // While a lookup is outstanding, `name` and `family` are ignored; the request concerns the
    // lookup already started.
    if (thread_.joinable()) {
        const int32_t status = status_.load(std::memory_order_acquire);
        if (status == kPending) return kVSocketWouldBlock;
        thread_.join();
        if (status == 0 && address != nullptr && capacity != nullptr) {
            const uint32_t size = family_ == AF_INET ? 4 : 16;
            if (*capacity < size) return kVSocketNoBuffers;
            std::memcpy(address, address_, size);
            *capacity = size;
        }
        return translateHostError(status);
    }
    if (name == nullptr || address == nullptr || capacity == nullptr) return kVSocketInvalid;
    if (family == 1 && *capacity >= 4)
        family_ = AF_INET;
    else if (family == 2 && *capacity >= 16)
        family_ = AF_INET6;
    else
        return kVSocketInvalid;
    // At most 255 bytes are taken, which leaves room in name_ for the terminating zero.
    const size_t length = strnlen(name, std::min(nameLength, kMaxNameLength));
    std::memcpy(name_, name, length);
    name_[length] = '\0';
    // Set before the thread starts, or it could overwrite a final status. Relaxed order suffices,
    // since starting a thread already synchronises with it.
    status_.store(kPending, std::memory_order_relaxed);
    try {
        thread_ = std::thread(&VSocketLookup::run, this);
    } catch (const std::system_error&) {
        return kVSocketOther;
    }
    return kVSocketWouldBlock;
}

}  // namespace KPX
