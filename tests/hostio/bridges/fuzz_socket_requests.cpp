// Socket-bridge requests as a guest writes them: each record of the input
// stores bytes somewhere in a 64 KiB guest memory, then runs one operation
// on a request block there, against the real host socket layer inside a
// network namespace of the target's own and a resolver that never leaves
// the process. Every request must end with its result in word 0.
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "hostio/bridges/guest_memory.h"
#include "hostio/bridges/vsocket_host.h"
#include "hostio/bridges/vsocket_request.h"
#include "tests/peripherals/dmac/fake_generator.h"
#include "tests/support/fuzz_input.h"
#include "tests/support/fuzz_network.h"

namespace {

constexpr uint32_t kMemoryBytes = 0x10000;
constexpr int kMaxRequests = 64;
// Stands for the result word before a request runs.
constexpr uint32_t kUnanswered = 0xDEADBEEF;

// "localhost" is the loopback address of either family; other names are unknown.
int resolveLocally(const char* name, int family, int* answerFamily, uint8_t (&address)[16]) {
    if (std::strcmp(name, "localhost") != 0) return EAI_NONAME;
    std::memset(address, 0, sizeof address);
    *answerFamily = family == AF_INET6 ? AF_INET6 : AF_INET;
    if (*answerFamily == AF_INET6) {
        address[15] = 1;
    } else {
        address[0] = 127;
        address[3] = 1;
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrk_fuzz::isolateNetwork();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zrk_fuzz::FuzzInput in(data, size);
    dmac_test::FakeGenerator generator(kMemoryBytes);
    KPX::GuestMemory memory(generator);
    KPX::VSocketHost host(resolveLocally);
    for (int requests = 0; requests < kMaxRequests && !in.empty(); ++requests) {
        const uint32_t operation = in.byte() % KPX::kVSocketOperations;
        const uint32_t block = in.u16() & ~3u;
        const uint32_t at = in.u16();
        const std::vector<uint8_t> stored = in.piece();
        const size_t fits = std::min<size_t>(stored.size(), kMemoryBytes - at);
        std::copy_n(stored.begin(), fits, generator.memory.begin() + at);
        generator.accesses.clear();
        const bool answerable = block + 4 <= kMemoryBytes;
        if (answerable) generator.store32(block, kUnanswered);
        KPX::runVSocketRequest(memory, host, operation, block);
        if (answerable && operation != 0) zrk_fuzz::require(generator.load32(block) != kUnanswered);
    }
    return 0;
}
